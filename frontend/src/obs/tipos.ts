// OBS's input kinds in words a streamer uses. OBS names them by plugin id
// ("text_ft2_source_v2"); the versions of one kind share a name, and a kind we
// do not know is not shown raw on screen (the raw id stays in the tooltip).

const NOMBRES: Record<string, string> = {
  text_ft2_source: "Texto",
  text_gdiplus: "Texto",
  image_source: "Imagen",
  color_source: "Color",
  slideshow: "Presentación de imágenes",
  ffmpeg_source: "Vídeo o audio",
  vlc_source: "Lista de reproducción",
  browser_source: "Navegador",
  dshow_input: "Cámara",
  v4l2_input: "Cámara",
  av_capture_input: "Cámara",
  macos_avcapture: "Cámara",
  wasapi_input_capture: "Micrófono",
  pulse_input_capture: "Micrófono",
  alsa_input_capture: "Micrófono",
  coreaudio_input_capture: "Micrófono",
  jack_input_client: "Entrada de audio",
  wasapi_output_capture: "Audio del escritorio",
  pulse_output_capture: "Audio del escritorio",
  coreaudio_output_capture: "Audio del escritorio",
  wasapi_process_output_capture: "Audio de una aplicación",
  monitor_capture: "Captura de pantalla",
  display_capture: "Captura de pantalla",
  screen_capture: "Captura de pantalla",
  xshm_input: "Captura de pantalla",
  "pipewire-desktop-capture-source": "Captura de pantalla",
  "pipewire-screen-capture-source": "Captura de pantalla",
  window_capture: "Captura de ventana",
  xcomposite_input: "Captura de ventana",
  "pipewire-window-capture-source": "Captura de ventana",
  game_capture: "Captura de juego",
  "decklink-input": "Capturadora",
  scene: "Escena",
  group: "Grupo",
};

export function nombreTipo(tipo: string): string | null {
  if (tipo === "") return null;
  const base = tipo.replace(/_v\d+$/, "");
  return NOMBRES[base] ?? NOMBRES[tipo] ?? "Otro tipo";
}
