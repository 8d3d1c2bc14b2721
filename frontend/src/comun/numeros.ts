// Figures as a Spanish reader writes them: a decimal comma, thousands grouped
// with a point from five digits on, and a (non-breaking) space before "%".

const formatos = new Map<number, Intl.NumberFormat>();

function formato(decimales: number): Intl.NumberFormat {
  let f = formatos.get(decimales);
  if (!f) {
    f = new Intl.NumberFormat("es-ES", { maximumFractionDigits: decimales, minimumFractionDigits: 0 });
    formatos.set(decimales, f);
  }
  return f;
}

// A figure OBS did not give (or gave as nonsense) reads as a dash, never "NaN".
export function numero(n: number, decimales = 1): string {
  if (!Number.isFinite(n)) return "—";
  // -0 and values that round to zero read as 0, not "-0".
  const texto = formato(decimales).format(n);
  return texto === "-0" ? "0" : texto;
}

export function porcentaje(n: number, decimales = 1): string {
  return `${numero(n, decimales)}\u00a0%`;
}

// A count with its words agreeing: «1 escena», «0 escenas», «12.345 fuentes».
export function plural(n: number, uno: string, varios: string): string {
  return `${numero(n, 0)} ${n === 1 ? uno : varios}`;
}

// A text of the back end with the streamer's comma: its levels already carry
// one («-10,0 dB»), but other figures («27.9 %», «1.5 Mbps») and lines written
// before («-10.0 dB») carry a point. Only a figure followed by a unit
// changes: versions, addresses and paths keep their points.
export function comaDecimal(texto: string): string {
  return texto.replace(/(\d)\.(\d+)(?=\u00a0?\s?(?:%|(?:dB|kbps|Mbps|fps|ms|s|MB|GB|KB|MiB|GiB|K)\b))/g, "$1,$2");
}
