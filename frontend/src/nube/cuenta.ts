// The streamer's account on david's cloud, its notices and questionnaire, the
// program's updates and the device report: the commands, and how their
// answers are read. The cloud's answers come through unread by the program,
// so every reader here takes what it knows and leaves the rest.
import { invoke, listen, shell, type Desuscribir } from "../appshell";
import { textoError } from "../comun/errores";

export type Proveedor = "twitch" | "discord";

export interface EstadoCuenta {
  conectado: boolean;
  nombre: string | null;
  proveedores: Proveedor[];
}

export interface Servidor {
  id: string;
  nombre: string;
}

export interface Aviso {
  id: string;
  titulo: string | null;
  texto: string;
  enlace: string | null;
}

export interface Cuestionario {
  abierto: boolean;
  respuestas: Record<string, unknown>;
}

export interface Actualizacion {
  version: string;
  current_version: string;
  notes: string | null;
  required: boolean;
}

export interface ProgresoActualizacion {
  downloaded: number;
  total: number | null;
  phase: "downloading" | "installing";
}

function objeto(v: unknown): Record<string, unknown> | null {
  return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}

function texto(v: unknown): string | null {
  return typeof v === "string" && v.trim() !== "" ? v : null;
}

function lista(v: unknown, clave: string): unknown[] {
  if (Array.isArray(v)) return v;
  const o = objeto(v);
  return o && Array.isArray(o[clave]) ? (o[clave] as unknown[]) : [];
}

export function leerEstadoCuenta(v: unknown): EstadoCuenta {
  const o = objeto(v) ?? {};
  const proveedores = lista(o.proveedores, "proveedores").filter((p): p is Proveedor => p === "twitch" || p === "discord");
  return { conectado: o.conectado === true, nombre: texto(o.nombre), proveedores };
}

export function leerServidores(v: unknown): Servidor[] {
  return lista(v, "servidores").flatMap((s) => {
    const o = objeto(s);
    const id = o && (typeof o.id === "string" ? o.id : typeof o.id === "number" ? String(o.id) : null);
    return o && id ? [{ id, nombre: texto(o.nombre) ?? "Servidor sin nombre" }] : [];
  });
}

export function leerAvisos(v: unknown): Aviso[] {
  return lista(v, "avisos").flatMap((a) => {
    const o = objeto(a);
    if (!o || typeof o.id !== "string" || !texto(o.texto)) return [];
    // Only web addresses are offered as a link.
    const enlace = texto(o.enlace);
    return [{ id: o.id, titulo: texto(o.titulo), texto: o.texto as string, enlace: enlace && /^https:\/\//i.test(enlace) ? enlace : null }];
  });
}

export function leerCuestionario(v: unknown): Cuestionario {
  const o = objeto(v) ?? {};
  return { abierto: o.abierto === true, respuestas: objeto(o.respuestas) ?? {} };
}

// English texts some steps can still give (the shell's, the address check's):
// said in Spanish on screen.
const EN_ESPANOL: [RegExp, string][] = [
  [/^No update available$/, "No hay ninguna versión nueva."],
  [/^Configuration required/, "La dirección de la nube de david no está bien configurada en esta versión."],
  [/^API unavailable$/, "La nube de david no contesta ahora mismo."],
];

export function textoNube(e: unknown): string {
  const t = textoError(e);
  for (const [r, es] of EN_ESPANOL) if (r.test(t)) return es;
  return t;
}

export const estadoCuenta = () => invoke<unknown>("david_cuenta_estado").then(leerEstadoCuenta);
export const entrar = (proveedor: Proveedor) => invoke<string>("david_cuenta_entrar", { proveedor, idioma: "es" });
export const quitarProveedor = (proveedor: Proveedor) => invoke<unknown>("david_cuenta_quitar", { proveedor });
export const salir = () => invoke<unknown>("david_cuenta_salir");
export const eliminarCuenta = () => invoke<unknown>("david_cuenta_eliminar");
export const servidores = () => invoke<unknown>("david_servidores").then(leerServidores);
export const meterServidor = (canal: string) => invoke<string>("david_servidores_meter", { idioma: "es", canal: canal.trim() === "" ? null : canal });
export const quitarServidor = (id: string) => invoke<unknown>("david_servidores_quitar", { id });
export const avisos = () => invoke<unknown>("david_avisos").then(leerAvisos);
export const eventoAviso = (id: string, tipo: "visto" | "cerrado" | "abierto") => invoke<unknown>("david_aviso_evento", { id, tipo });
export const cuestionario = () => invoke<unknown>("david_cuestionario_leer").then(leerCuestionario);
export const guardarCuestionario = (respuestas: Record<string, unknown>) => invoke<unknown>("david_cuestionario_guardar", { respuestas });
export const buscarActualizacion = () => invoke<Actualizacion | null>("check_for_update");
export const instalarActualizacion = () => invoke<string | null>("install_update");
export const anadirSello = (formato: "horizontal" | "vertical") => invoke<string>("david_sello_anadir", { formato });
export const informeEquipo = () => invoke<Record<string, unknown>>("shell_collect_device_report");

export function alProgresar(h: (p: ProgresoActualizacion) => void): Promise<Desuscribir> {
  return listen<ProgresoActualizacion>("appshell://update-progress", (e) => h(e.payload));
}

// Opens an address the program checked, in the streamer's browser.
export async function abrir(url: string): Promise<void> {
  const s = shell();
  if (!s) throw "El puente con david no está disponible.";
  await s.opener.openUrl(url);
}

// ---- The device report, as the streamer reads it ----------------------------

const FALTAS: Record<string, string> = {
  cpu_unavailable: "Windows no dijo qué procesador hay.",
  gpu_drivers_unavailable: "Windows no dijo qué controladores de vídeo hay.",
  os_unavailable: "Windows no dijo su edición ni su versión.",
  ram_unavailable: "Windows no dijo cuánta memoria hay.",
  inventory_spawn_failed: "No pude abrir PowerShell para mirar el equipo.",
  inventory_stdout_failed: "No pude leer lo que contestó PowerShell.",
  inventory_timeout: "PowerShell tardó más de 12 segundos y lo paré.",
  inventory_read_failed: "No pude leer lo que contestó PowerShell.",
  inventory_invalid_output: "PowerShell terminó con un error o contestó demasiado.",
  inventory_invalid_json: "PowerShell contestó algo que no entiendo.",
  dxgi_unavailable: "No pude preguntar a Windows por las tarjetas gráficas.",
  dxgi_no_hardware_adapters: "Windows no ve ninguna tarjeta gráfica de verdad, solo la de software.",
  cpu_missing: "Falta el procesador.",
  gpu_missing: "Falta la tarjeta gráfica.",
  ram_missing: "Falta la memoria.",
  os_missing: "Falta la versión de Windows.",
  gpu_driver_missing: "Falta el controlador de alguna tarjeta gráfica.",
};

export function textoFalta(codigo: unknown): string {
  return (typeof codigo === "string" && FALTAS[codigo]) || "Falta un dato del equipo.";
}

export interface LineaInforme {
  etiqueta: string;
  valor: string;
}

function numeroEs(n: unknown, decimales = 0): string | null {
  return typeof n === "number" && Number.isFinite(n)
    ? n.toLocaleString("es-ES", { maximumFractionDigits: decimales, minimumFractionDigits: 0 })
    : null;
}

export function lineasInforme(r: Record<string, unknown>): LineaInforme[] {
  const l: LineaInforme[] = [];
  const cpu = texto(r.cpu);
  if (cpu) {
    const nucleos = numeroEs(r.cpu_cores);
    const hilos = numeroEs(r.cpu_threads);
    l.push({ etiqueta: "Procesador", valor: cpu + (nucleos && hilos ? ` (${nucleos} ${r.cpu_cores === 1 ? "núcleo" : "núcleos"}, ${hilos} ${r.cpu_threads === 1 ? "hilo" : "hilos"})` : "") });
  }
  const ram = numeroEs(r.ram_gb, 2);
  if (ram) l.push({ etiqueta: "Memoria", valor: `${ram} GB` });
  const so = texto(r.os);
  if (so) {
    const extra = [texto(r.os_version), texto(r.os_arch)].filter(Boolean).join(", ");
    l.push({ etiqueta: "Windows", valor: so + (extra ? ` (${extra})` : "") });
  }
  for (const g of Array.isArray(r.gpus) ? r.gpus : []) {
    const o = objeto(g);
    if (!o) continue;
    const partes = [texto(o.name) ?? "Tarjeta sin nombre"];
    const vram = numeroEs(o.vram_mb);
    if (vram) partes.push(`${vram} MB de vídeo`);
    const driver = texto(o.driver);
    partes.push(driver ? `controlador ${driver}${texto(o.driver_date) ? ` del ${o.driver_date}` : ""}` : "sin controlador conocido");
    l.push({ etiqueta: "Tarjeta gráfica", valor: partes.join(", ") });
  }
  return l;
}
