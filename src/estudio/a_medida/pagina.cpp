/*
 * Assembles the self-contained HTML page of a kit design in memory; only the photo copies are
 * written to disk here. Everything meets in pagina_con: html_pieza calls it with nothing to add,
 * copias_para_fotos with a style block for the end of the head. The head carries the content
 * policy, fonts, base sheet and kit sheet in that order, the body carries the filled markup, and
 * the tail carries the configuration and the behaviour script. The policy holds the hash of
 * guion_comportamiento, so the script in the page has to be that same text byte for byte or the
 * browser will not run it.
 */
#include "estudio/a_medida/pagina.hpp"

#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <cmath>

#include "estudio/a_medida/fuentes.hpp"
#include "estudio/disenos/pagina.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"

namespace estudio::a_medida {

using disenos::escapar_html;
using disenos::id_pieza;
using disenos::info_pieza;

namespace {

std::string base64(std::string_view bytes) {
    // EVP_EncodeBlock writes 4 characters for every 3 input bytes, rounded up, plus a NUL, hence
    // the extra byte. For 5 bytes the buffer is 4 * (7 / 3) + 1 = 9: 8 characters and the NUL,
    // which the resize below drops.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string sha256_base64(std::string_view texto) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    EVP_Digest(texto.data(), texto.size(), digest, &largo, EVP_sha256(), nullptr);
    // The policy needs the raw digest in base64, not in hexadecimal: 32 bytes become 44
    // characters.
    return base64(std::string_view(reinterpret_cast<const char*>(digest), largo));
}

std::string_view titulo_pieza(Pieza pieza, bool ingles) {
    struct Titulo {
        std::string_view es, en;
    };
    // Indexed by the numeric value of Pieza, so the rows must follow the order of the enum and a
    // new design needs its row here.
    static constexpr std::array<Titulo, 7> titulos = {{
        {"Empezamos pronto", "Starting Soon"},
        {"Vuelvo enseguida", "Be Right Back"},
        {"Gracias por ver", "Thanks for Watching"},
        {"Charlando", "Just Chatting"},
        {"Banner inferior", "Lower Banner"},
        {"Marco de cámara", "Camera Frame"},
        {"Alertas", "Alerts"},
    }};
    const auto& t = titulos[static_cast<std::size_t>(pieza)];
    return ingles ? t.en : t.es;
}

// The alert kinds in the order the page considers them, with their level.
struct Nivel {
    std::string_view clave, nivel;
};
// These level names are also the keys sonido_kit gives its note lists, so both places must spell
// them alike.
constexpr std::array<Nivel, 8> kNiveles = {{{"seguidor", "chico"},
                                            {"sub", "medio"},
                                            {"resub", "medio"},
                                            {"regalo", "grande"},
                                            {"raid", "grande"},
                                            {"bits", "medio"},
                                            {"donacion", "medio"},
                                            {"clip", "chico"}}};

double acotar(double x, double minimo, double maximo, double si_no) {
    // NaN would slip through both comparisons below, so it takes the default, and so does an
    // infinity instead of the nearest limit. With limits 0.05 and 3 and default 0.6, a 9 gives 3
    // and a NaN gives 0.6.
    if (!std::isfinite(x)) return si_no;
    return x < minimo ? minimo : (x > maximo ? maximo : x);
}

nlohmann::json sonido_kit(const Sonido& s) {
    nlohmann::json notas = nlohmann::json::object();
    // All three levels are written even when the kit has no notes for one, which then gets an
    // empty list. The number is how many notes each level may keep.
    for (auto [nivel, cuantas] : {std::pair<std::string_view, std::size_t>{"chico", 3}, {"medio", 5}, {"grande", 8}}) {
        nlohmann::json lista = nlohmann::json::array();
        if (auto n = s.notas.find(std::string(nivel)); n != s.notas.end()) {
            for (double f : n->second) {
                // The limit counts the notes kept, not those read: for "chico", 20, 440, 500, 600,
                // 700 gives 440, 500, 600, because 20 is out of range and takes no place.
                if (lista.size() >= cuantas) break;
                if (std::isfinite(f) && f >= 40 && f <= 5000) lista.push_back(f);
            }
        }
        notas[std::string(nivel)] = std::move(lista);
    }
    // The match is exact, so "Sine" with a capital is replaced by "triangle" like any unknown
    // wave.
    const bool onda_valida = s.onda == "sine" || s.onda == "square" || s.onda == "sawtooth" || s.onda == "triangle";
    nlohmann::json c = nlohmann::json::object();
    c["dura"] = acotar(s.dura, 0.05, 3, 0.6);
    c["notas"] = std::move(notas);
    c["onda"] = onda_valida ? s.onda : "triangle";
    c["paso"] = acotar(s.paso, 0.02, 0.5, 0.07);
    c["volumen"] = acotar(s.volumen, 0, 0.3, 0.16);
    return c;
}

constexpr std::size_t kTextoAlertaPagina = 40;
constexpr std::size_t kIconoPagina = 2;

std::string entero(std::uint32_t n) {
    char b[16];
    auto r = std::to_chars(b, b + sizeof b, n);
    return std::string(b, r.ptr);
}

// The designs that may carry a title and subtitle of the streamer; configuracion_kit leaves both
// keys out for the others.
bool pantalla_completa(Pieza p) {
    return p == Pieza::Empezamos || p == Pieza::Pausa || p == Pieza::Final || p == Pieza::Charla;
}

// Placed before the kit's sheet, so a kit rule of equal specificity wins over these. The frame's
// body is 640×360 instead of the full 1920×1080.
constexpr std::string_view kHojaBase =
    "*,*::before,*::after{box-sizing:border-box;margin:0;padding:0}html,body{width:1920px;height:1080px;overflow:"
    "hidden}body[data-diseno=marco]{width:640px;height:360px}body.capa{background:transparent}[data-alerta]."
    "oculta{opacity:0}";

// The negative delay puts each animation 30 s along and the pause holds it there, so a photo does
// not depend on when it is taken. The "!important" marks let these rules beat ordinary ones of the
// kit.
constexpr std::string_view kHojaFotos =
    "html{background:linear-gradient(160deg,#5d7f9a 0%,#9db08a 38%,#c8b27a 55%,#6d5a48 75%,#262a33 "
    "100%)!important}*,*::before,*::after{animation-delay:-30s!important;animation-play-state:paused!important;"
    "transition:none!important}body[data-diseno=charla]::after{content:'';position:fixed;left:72px;top:209px;"
    "width:1176px;height:662px;background:linear-gradient(135deg,#6b5040,#c49a7a 45%,#3d3530);pointer-events:none;"
    "z-index:2147483647}";

void reemplazar_todo(std::string& texto, std::string_view de, std::string_view por) {
    // An empty search text is found at every position without moving forward, so the loop would
    // never end.
    if (de.empty()) return;
    std::string out;
    std::size_t pos = 0;
    // One pass over the original text: what is inserted is not searched again, so a value that
    // contains its own placeholder cannot loop.
    for (auto k = texto.find(de); k != std::string::npos; k = texto.find(de, pos)) {
        out.append(texto, pos, k - pos);
        out.append(por);
        pos = k + de.size();
    }
    // Each match moves pos past a non-empty text, so 0 here means nothing was found and the text
    // stays untouched.
    if (pos == 0) return;
    out.append(texto, pos);
    texto = std::move(out);
}

}  // namespace

std::vector<TipoAlertaKit> tipos_alerta_del_kit(const Kit& kit) {
    std::vector<TipoAlertaKit> tipos;
    // Walks the fixed table and not the kit's map, so the order is stable and a kind the table
    // lacks is ignored.
    for (const auto& n : kNiveles) {
        auto a = kit.json.alertas.find(std::string(n.clave));
        if (a == kit.json.alertas.end()) continue;
        auto tipo = disenos::limpiar_texto(a->second.tipo, kTextoAlertaPagina);
        if (tipo.empty()) continue;
        tipos.push_back({std::string(n.clave), disenos::limpiar_texto(a->second.icono, kIconoPagina), std::string(n.nivel),
                         std::move(tipo)});
    }
    return tipos;
}

nlohmann::json configuracion_kit(Pieza pieza, const Kit& kit, const Datos& d) {
    nlohmann::json c = nlohmann::json::object();
    c["diseno"] = std::string(id_pieza(pieza));
    c["idioma"] = d.ingles ? "en" : "es";
    // The streamer's messages replace the kit's as a whole; the two lists are not mixed.
    c["mensajes"] = !d.mensajes.empty() ? d.mensajes
                                        : disenos::limpiar_lista(kit.json.mensajes, disenos::kLimiteMensaje,
                                                                 disenos::kLimiteMensajes);
    std::uint32_t minutos = 0;
    // Zero minutes stands for "not given" and becomes 5 on the two countdown screens; the other
    // designs get 0 whatever the data says.
    if (pieza == Pieza::Empezamos || pieza == Pieza::Pausa) minutos = d.minutos == 0 ? 5 : d.minutos;
    c["minutos"] = minutos;
    c["segundosAlerta"] = 7;
    c["sonido"] = !d.sinSonido;
    c["sonidoKit"] = sonido_kit(kit.json.sonido);
    if (pantalla_completa(pieza) && d.subtitulo) c["subtitulo"] = *d.subtitulo;
    nlohmann::json tipos = nlohmann::json::object();
    for (const auto& t : tipos_alerta_del_kit(kit)) {
        tipos[t.clave] = {{"icono", t.icono}, {"nivel", t.nivel}, {"tipo", t.tipo}};
    }
    c["tiposAlerta"] = std::move(tipos);
    if (pantalla_completa(pieza) && d.titulo) c["titulo"] = *d.titulo;
    return c;
}

std::string rellenar_pieza(const Kit& kit, std::string_view marcado) {
    std::string out(marcado);
    // The name goes in first, then the snippets in key order, each once. A snippet "A" holding
    // "{{B}}" therefore gets B filled in, but "{{A}}" inside B stays as written.
    reemplazar_todo(out, "{{NOMBRE}}", escapar_html(kit.json.nombre));
    for (const auto& [clave, valor] : kit.json.extra) {
        reemplazar_todo(out, "{{" + std::string(lib::utf8::recortar(clave)) + "}}", valor);
    }
    return out;
}

std::string css_del_kit(const Kit& kit) {
    std::string out = kit.estilo;
    // Group sheets follow the common one so that at equal specificity their rules win.
    for (const auto& [grupo, hoja] : kit.mas) {
        out += '\n';
        out += hoja;
    }
    return out;
}

std::string reglas_de_fuentes(const Kit& kit) {
    std::string out;
    for (const auto& id : kit.json.fuentes) {
        const Fuente* f = fuente_del_catalogo(id);
        if (!f) continue;
        out += "@font-face{font-family:'";
        out += f->familia;
        // A data URL is the only font source the page's policy allows.
        out += "';src:url(data:font/woff;base64,";
        out += base64(f->woff);
        out += ") format('woff');font-weight:";
        out += f->pesos;
        out += ";font-style:";
        out += f->estilo;
        out += ";font-display:block}";
    }
    return out;
}

const std::string& politica_de_pagina() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Inline styles are allowed because the sheets sit in the page itself.
    static const std::string politica = "default-src 'none'; script-src 'sha256-" +
                                        sha256_base64(disenos::guion_comportamiento()) +
                                        "'; style-src 'unsafe-inline'; img-src data:; font-src data:; "
                                        "base-uri 'none'; form-action 'none'";
    return politica;
}

std::string_view hoja_para_fotos() { return kHojaFotos; }

namespace {

// The page; `mas_cabeza` goes once at the end of the head this function writes.
std::string pagina_con(Pieza pieza, const Kit& kit, const Datos& datos, std::string_view mas_cabeza) {
    // The only cleaning on this path: configuracion_kit expects clean data and must be given d,
    // not datos.
    const Datos d = disenos::limpiar_datos(datos);
    const auto& info = info_pieza(pieza);
    const std::string idioma = d.ingles ? "en" : "es";
    std::string titulo = kit.json.nombre;
    titulo += " · ";
    titulo += titulo_pieza(pieza, d.ingles);

    std::string p;
    p.reserve(16384);
    p += "<!doctype html>\n";
    p += "<html lang=\"" + idioma + "\">\n";
    p += "<head>\n";
    p += "<meta charset=\"utf-8\">\n";
    // A policy in a meta tag governs only what comes after it, so it must stay ahead of the styles
    // and the script.
    p += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + politica_de_pagina() + "\">\n";
    p += "<meta name=\"viewport\" content=\"width=" + entero(info.ancho) +
         ", height=" + entero(info.alto) + "\">\n";
    p += "<meta name=\"generator\" content=\"david\">\n";
    p += "<title>" + escapar_html(titulo) + "</title>\n";
    p += "<style>" + reglas_de_fuentes(kit) + "\n";
    p += kHojaBase;
    p += css_del_kit(kit);
    p += "</style>\n";
    // After the kit's sheet, so the photo rules also win a tie between two "!important"
    // declarations.
    p += mas_cabeza;
    p += "</head>\n";
    p += "<body class=\"";
    p += info.capa ? "capa" : "pantalla";
    p += "\" data-diseno=\"";
    p += info.id;
    p += "\" data-kit=\"kit\">\n";
    if (auto m = kit.piezas.find(std::string(info.id)); m != kit.piezas.end()) p += rellenar_pieza(kit, m->second);
    p += '\n';
    p += disenos::cola_con_script(configuracion_kit(pieza, kit, d));
    return p;
}

}  // namespace

std::string html_pieza(Pieza pieza, const Kit& kit, const Datos& datos) { return pagina_con(pieza, kit, datos, {}); }

lib::Resultado<disenos::ConjuntoDisenos> copias_para_fotos(const std::filesystem::path& carpeta, const Kit& kit,
                                                           const Datos& datos) {
    // The first failure ends the run and leaves the pages already written; removing the folder is
    // the caller's task.
    if (auto r = lib::crear_carpetas(carpeta); !r) return lib::falla(r.error());
    // This id begins with "david", a prefix reserved for the page, so kit markup may not use it.
    const std::string estilo = "<style id=\"david-mirar\">" + std::string(kHojaFotos) + "</style>\n";
    disenos::ConjuntoDisenos conjunto;
    for (auto pieza : disenos::kPiezas) {
        // Put in as the page is built, never by looking for "</head>": the
        // kit's own text could spell one.
        const std::string pagina = pagina_con(pieza, kit, datos, estilo);
        const auto ruta = carpeta / (std::string(id_pieza(pieza)) + ".html");
        if (auto r = lib::escribir_archivo_atomico(ruta, pagina); !r) return lib::falla(r.error());
        conjunto.emplace_back(pieza, ruta);
    }
    return conjunto;
}

}  // namespace estudio::a_medida
