import { useEffect, useState } from "preact/hooks";
import { textoError } from "../comun/errores";
import { ventanaAcoplar, ventanaModo, type ModoVentana as Modo } from "./comandos";

// Wide window in the middle of the screen, or a strip docked to the right
// edge that stays on top of the game.
export function ModoVentana({ cerrando }: { cerrando: boolean }) {
  const [modo, fijarModo] = useState<Modo | null>(null);
  const [ocupado, fijarOcupado] = useState(false);
  const [mensaje, fijarMensaje] = useState<string | null>(null);

  useEffect(() => {
    ventanaModo().then(fijarModo, () => fijarModo("ancha"));
  }, []);

  const cambiar = () => {
    if (!modo || ocupado) return;
    const otro: Modo = modo === "ancha" ? "acoplada" : "ancha";
    fijarOcupado(true);
    fijarMensaje(null);
    ventanaAcoplar(otro).then(
      (c) => {
        fijarOcupado(false);
        fijarModo(otro);
        if (c && typeof c.aviso === "string" && c.aviso) fijarMensaje(c.aviso);
      },
      (e) => {
        fijarOcupado(false);
        fijarMensaje(`No pude colocar la ventana: ${textoError(e)}`);
      },
    );
  };

  return (
    <div class="modo-ventana">
      <button
        type="button"
        onClick={cambiar}
        disabled={!modo || ocupado || cerrando}
        title={modo === "acoplada" ? "Volver a la ventana ancha" : "Acoplar a la derecha, siempre encima"}
      >
        {modo === "acoplada" ? "Ventana ancha" : "Acoplar"}
      </button>
      {mensaje ? (
        <span class="aviso-ventana" role="status">
          {mensaje}
        </span>
      ) : null}
    </div>
  );
}
