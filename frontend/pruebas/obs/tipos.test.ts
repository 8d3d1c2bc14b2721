import { describe, expect, it } from "vitest";
import { nombreTipo } from "../../src/obs/tipos";

describe("input kinds in words", () => {
  it.each([
    ["text_ft2_source_v2", "Texto"],
    ["text_gdiplus_v3", "Texto"],
    ["color_source_v3", "Color"],
    ["image_source", "Imagen"],
    ["ffmpeg_source", "Vídeo o audio"],
    ["dshow_input", "Cámara"],
    ["wasapi_input_capture", "Micrófono"],
    ["pulse_output_capture", "Audio del escritorio"],
    ["pipewire-window-capture-source", "Captura de ventana"],
    ["obs_shaderfilter_plus", "Otro tipo"],
    ["", null],
  ])("%s", (tipo, esperado) => {
    expect(nombreTipo(tipo)).toBe(esperado);
  });
});
