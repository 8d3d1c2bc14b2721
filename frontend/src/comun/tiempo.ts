// Dates for the streamer, in the PC's own time zone (or the one given, for
// tests): "hoy, 19:24:05", "ayer, 08:00:00", "13 dic 2026, 19:24:05".

const MESES = ["ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"];

interface Partes {
  anio: number;
  mes: number;
  dia: number;
  hora: string;
}

const formatos = new Map<string, Intl.DateTimeFormat>();

function formato(zona: string | undefined): Intl.DateTimeFormat {
  const clave = zona ?? "";
  let f = formatos.get(clave);
  if (!f) {
    f = new Intl.DateTimeFormat("en-US", {
      timeZone: zona,
      year: "numeric",
      month: "numeric",
      day: "numeric",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
      hourCycle: "h23",
    });
    formatos.set(clave, f);
  }
  return f;
}

function partes(ms: number, zona: string | undefined): Partes {
  const p: Record<string, string> = {};
  for (const { type, value } of formato(zona).formatToParts(new Date(ms))) p[type] = value;
  return {
    anio: Number(p.year),
    mes: Number(p.month),
    dia: Number(p.day),
    hora: `${p.hour}:${p.minute}:${p.second}`,
  };
}

// `segundos` are Unix seconds as the back end sends them (snapshots, error
// log). Values that no date can hold (a damaged file, a u64 near its top)
// must not throw inside a render: they read as an unknown date.
export function fechaLegible(segundos: number, ahoraMs: number = Date.now(), zona?: string): string {
  const ms = segundos * 1000;
  if (!Number.isFinite(ms) || segundos < 0 || Number.isNaN(new Date(ms).getTime())) return "fecha desconocida";
  const d = partes(ms, zona);
  const hoy = partes(ahoraMs, zona);
  if (d.anio === hoy.anio && d.mes === hoy.mes && d.dia === hoy.dia) return `hoy, ${d.hora}`;
  // The calendar day before today, counted on the calendar (not 24 h back),
  // so that a change of clock for summer time does not shift it.
  const ayer = new Date(Date.UTC(hoy.anio, hoy.mes - 1, hoy.dia - 1));
  if (d.anio === ayer.getUTCFullYear() && d.mes === ayer.getUTCMonth() + 1 && d.dia === ayer.getUTCDate()) {
    return `ayer, ${d.hora}`;
  }
  return `${d.dia} ${MESES[d.mes - 1]} ${d.anio}, ${d.hora}`;
}

// A moment given in milliseconds (a reading the page made), in the same words.
export function momento(ms: number, ahoraMs: number = Date.now()): string {
  return fechaLegible(Math.floor(ms / 1000), ahoraMs);
}

// Whole seconds of a wait, for a running count ("12 s", "1 min 05 s").
export function duracion(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  if (s < 60) return `${s} s`;
  return `${Math.floor(s / 60)} min ${String(s % 60).padStart(2, "0")} s`;
}
