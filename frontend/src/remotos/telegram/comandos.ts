// The Telegram bot's commands and the event that tells what it does.
import { invoke } from "../../appshell";

export interface MensajeBot {
  de: "tu" | "david";
  texto: string;
}

export interface EstadoBot {
  configurado: boolean;
  bot: string | null;
  vinculado: boolean;
  encendido: boolean;
  // The six-digit link code while the bot runs unlinked, and when it expires
  // (Unix seconds).
  codigo: string | null;
  vence: number | null;
  mensajes: MensajeBot[];
  // While Telegram makes the running bot wait (flood control): until when,
  // Unix seconds.
  espera: number | null;
}

export type EventoTelegram =
  | { tipo: "escuchando"; bot: string }
  | { tipo: "vinculado"; chat_id: number }
  | { tipo: "intruso" }
  | { tipo: "caido"; motivo: string }
  | { tipo: "codigo"; codigo: string; vence: number }
  | { tipo: "mensaje"; de: "tu" | "david"; texto: string }
  | { tipo: "esperando"; hasta: number };

export const EVENTO_TELEGRAM = "david://telegram";

export const telegramEstado = () => invoke<EstadoBot>("telegram_estado");
export const telegramGuardarToken = (token: string) => invoke<EstadoBot>("telegram_guardar_token", { token });
export const telegramEncender = () => invoke<EstadoBot>("telegram_encender");
export const telegramApagar = () => invoke<EstadoBot>("telegram_apagar");
export const telegramOlvidar = () => invoke<EstadoBot>("telegram_olvidar");
