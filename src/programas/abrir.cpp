// A spoken program name matched loosely against the installed programs, and
// the chosen one opened through the Windows shell, never with parameters of
// ours (a launcher's own shortcut is opened with the arguments it holds) and
// only while it is still in the freshly built list.

#include "programas/abrir.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/shell.hpp"
#include "plataforma/windows_raiz.hpp"
#include "lib/base/ascii.hpp"

namespace programas {

namespace {

// The chosen program counts as one of the five, which leaves at most four alternatives.
constexpr std::size_t kCandidatos = 5;
// Twenty failing tests with 250 ms after each make 5 seconds of pauses, plus the time the tests
// themselves take.
constexpr int kPruebasDeVentana = 20;
constexpr std::chrono::milliseconds kPausaDeVentana{250};

constexpr std::string_view kAccion = "sistema.abrir_programa";
constexpr std::string_view kTitulo = "Abrir un programa";

// substr cuts at the end of s, so a text shorter than the prefix compares unequal instead of being
// read past its end.
bool empieza_por(std::string_view s, std::string_view inicio) { return s.substr(0, inicio.size()) == inicio; }

// The Spanish (and French, Catalan…) accented vowels; ñ and ç stay letters of their own.
char32_t vocal_plana(char32_t c) {
    // Only lower-case letters are listed, so the text must be in lower case before it gets here.
    switch (c) {
    case U'à': case U'á': case U'â': case U'ä': return U'a';
    case U'è': case U'é': case U'ê': case U'ë': return U'e';
    case U'ì': case U'í': case U'î': case U'ï': return U'i';
    case U'ò': case U'ó': case U'ô': case U'ö': return U'o';
    case U'ù': case U'ú': case U'û': case U'ü': return U'u';
    default: return c;
    }
}

// The white-space-separated words of a text.
std::vector<std::string_view> palabras(std::string_view texto) {
    // The words are views into texto, which must outlive them. inicio is npos while between words
    // and otherwise holds the byte where the current word began.
    std::vector<std::string_view> r;
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    std::size_t i = 0, inicio = std::string_view::npos;
    while (i < texto.size()) {
        auto s = lib::utf8::secuencia(p + i, texto.size() - i);
        const bool espacio = s.valida && lib::utf8::es_espacio(s.punto);
        // An invalid sequence is no space, so it stays part of the word around it.
        if (espacio && inicio != std::string_view::npos) {
            r.push_back(texto.substr(inicio, i - inicio));
            inicio = std::string_view::npos;
        } else if (!espacio && inicio == std::string_view::npos) {
            inicio = i;
        }
        i += s.largo;
    }
    // A last word with no space after it is still pending when the loop ends.
    if (inicio != std::string_view::npos) r.push_back(texto.substr(inicio));
    return r;
}

std::string no_encontrado(std::string_view nombre) {
    return "No encuentro ningún programa que se llame «" + std::string(nombre) +
           "» en este equipo. Busqué en el menú de inicio, el escritorio, los programas instalados y, para OBS, "
           "también en Steam y en las carpetas de siempre de cada disco.";
}

// A 64-bit number needs at most 20 characters with its sign, so 24 are enough. to_chars writes no
// terminating NUL, hence the string built from both ends.
std::string entero(long long n) {
    char buf[24];
    auto fin = std::to_chars(buf, buf + sizeof buf, n).ptr;
    return std::string(buf, fin);
}

obs::acciones::Recibo recibo_de(std::string antes, std::string despues, bool verificado, std::uint64_t cuando) {
    return obs::acciones::recibo(std::string(kAccion), std::string(kTitulo), std::move(antes), std::move(despues),
                                 verificado, "", true, cuando);
}

}  // namespace

// Names, file stems and queries all go through this same folding, or they would not compare equal:
// " Música " becomes "musica", while "Español" keeps its ñ as "español".
std::string normalizar(std::string_view nombre) {
    const std::string_view recortado = lib::utf8::recortar(nombre);
    // Most names are plain ASCII: lower case is all there is to do.
    if (std::all_of(recortado.begin(), recortado.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return lib::ascii::minusculas(recortado);
    // Lower case comes first so that "Á" turns into "á", which vocal_plana then turns into "a".
    std::u32string texto = lib::utf8::decodificar(minusculas(recortado));
    for (char32_t& c : texto) c = vocal_plana(c);
    return lib::utf8::codificar(texto);
}

// q must already be folded by normalizar; only the program's side is folded here. For "OBS Studio"
// at ...\obs64.exe, "obs studio" and "obs64" score 0, "studio" scores 1, "obs6" scores 2 and
// "tudio" scores 3.
std::optional<unsigned> puntuar(const ProgramaInstalado& programa, std::string_view q) {
    const std::string n = normalizar(programa.nombre);
    // Either separator ends the folder part, and a path with none is taken whole. The folding has
    // already made ".EXE" lower case when the suffix is cut, so one comparison covers both.
    const auto barra = programa.ruta.find_last_of("\\/");
    std::string e = normalizar(barra == std::string::npos ? std::string_view(programa.ruta)
                                                          : std::string_view(programa.ruta).substr(barra + 1));
    while (e.size() >= 4 && e.compare(e.size() - 4, 4, ".exe") == 0) e.resize(e.size() - 4);

    if (n == q || e == q) return 0u;
    // A query of several words never equals a single word; "studio code" reaches "Visual Studio
    // Code" through the last test, with 3.
    for (auto palabra : palabras(n))
        if (palabra == q) return 1u;
    if (empieza_por(n, q) || empieza_por(e, q)) return 2u;
    // Only the name is searched in the middle, not the file stem: "bs64" does not find obs64.exe
    // by its file.
    if (n.find(q) != std::string::npos) return 3u;
    return std::nullopt;
}

lib::Resultado<Apertura> encontrar_en(const std::vector<ProgramaInstalado>& lista, std::string_view nombre) {
    const std::string q = normalizar(nombre);
    // The size is in bytes after folding. An empty or one-letter ASCII query would match a large
    // part of the list, so it is answered as not found.
    if (q.size() < 2) return lib::falla(no_encontrado(nombre));

    struct Candidato {
        unsigned puntos;
        const ProgramaInstalado* programa;
    };
    // The candidates point into lista and copy nothing; only the few that survive the cut are
    // copied into the result.
    std::vector<Candidato> candidatos;
    for (const auto& p : lista)
        if (auto puntos = puntuar(p, q)) candidatos.push_back({*puntos, &p});
    // The list is already in alphabetical order, which breaks the last ties.
    std::stable_sort(candidatos.begin(), candidatos.end(), [](const Candidato& a, const Candidato& b) {
        // With equal scores the shorter name wins: for "obs", "OBS Studio" (10 bytes) goes before
        // "OBS Studio Portable" (19).
        if (a.puntos != b.puntos) return a.puntos < b.puntos;
        return a.programa->nombre.size() < b.programa->nombre.size();
    });
    if (candidatos.empty()) return lib::falla(no_encontrado(nombre));
    if (candidatos.size() > kCandidatos) candidatos.resize(kCandidatos);

    // Only the best match is tested, and a refusal does not fall back to the second. It matters
    // for lists a caller built, since front() may then hold a path that es_programa rejects.
    const ProgramaInstalado& elegido = *candidatos.front().programa;
    if (!es_programa(elegido.ruta))
        return lib::falla("«" + elegido.nombre + "» no es un programa que yo pueda abrir.");
    Apertura a{elegido, {}};
    for (std::size_t i = 1; i < candidatos.size(); ++i) a.otros.push_back(*candidatos[i].programa);
    return a;
}

// The temporary list lives until encontrar_en returns, and the Apertura holds copies, so nothing
// is left pointing into it.
lib::Resultado<Apertura> encontrar(std::string_view nombre) { return encontrar_en(listar_instalados(), nombre); }

std::string frase_apertura(const Apertura& a) {
    std::string frase = "Abro «" + a.elegido.nombre + "» (" + a.elegido.ruta + ")";
    if (a.otros.empty()) return frase;
    frase += ". Si te referías a otro, dime cuál: ";
    for (std::size_t i = 0; i < a.otros.size(); ++i) {
        if (i) frase += ", ";
        frase += a.otros[i].nombre;
    }
    return frase;
}

// Finds and describes without opening anything; a failed search passes its message on unchanged.
lib::Resultado<std::string> encontrar_con_otros(std::string_view nombre) {
    auto a = encontrar(nombre);
    if (!a) return lib::falla(std::move(a).error());
    return frase_apertura(*a);
}

std::vector<std::string> procesos() {
    std::vector<std::string> rutas;
    for (auto& p : plataforma::procesos_con_ruta()) rutas.push_back(std::move(p.ruta));
    return rutas;
}

// The whole path is compared, so a copy of the same program running from another folder does not
// count. The processes are read again on each call, which is what lets the wait after a launch see
// a new one.
bool esta_abierto(std::string_view ruta) {
    for (const auto& p : procesos())
        if (lib::ascii::iguales(p, ruta)) return true;
    return false;
}

std::optional<std::string> carpeta_de_trabajo(std::string_view ruta) {
    const auto barra = ruta.find_last_of("\\/");
    // The test for 0 must come before reading barra - 1. "C:\app.exe" has its separator at 2 with
    // ':' before it and gives nothing; "C:\Apps\app.exe" gives "C:\Apps".
    if (barra == std::string_view::npos || barra == 0 || ruta[barra - 1] == ':') return std::nullopt;
    return std::string(ruta.substr(0, barra));
}

// Every check comes before the shell call, so a refused path starts nothing. The list entry is
// kept because it also says whether to open a shortcut instead of the path.
lib::Resultado<void> abrir_en(const std::vector<ProgramaInstalado>& lista, std::string_view ruta) {
    const auto en_lista =
        std::find_if(lista.begin(), lista.end(), [&](const ProgramaInstalado& p) { return lib::ascii::iguales(p.ruta, ruta); });
    if (en_lista == lista.end()) return lib::falla("Ese programa ya no está en el menú de inicio de este equipo.");
    if (!es_programa(ruta)) return lib::falla("Eso no es un programa que yo pueda abrir.");
    // Any account may create a folder directly under a drive's root. A
    // program in one that neither the user nor the system made could have
    // been planted there under a familiar name (C:\OBS\bin\64bit\obs64.exe),
    // so it is not started whatever list it came from.
    if (auto carpeta = carpeta_bajo_raiz(ruta); carpeta && !dueno_confiable(*carpeta))
        return lib::falla("Eso no es un programa que yo pueda abrir: su carpeta la creó otra cuenta de este equipo.");
    // A launcher needs the arguments its shortcut passes: the shell opens the
    // shortcut, in the folder the shortcut names.
    const auto codigo = en_lista->acceso.empty() ? plataforma::abrir_con_shell(ruta, carpeta_de_trabajo(ruta))
                                                 : plataforma::abrir_con_shell(en_lista->acceso, std::nullopt);
    // The shell reports success with a value above 32; anything up to 32 is an error code, shown
    // to the user as it is.
    if (codigo <= 32) return lib::falla("Windows no pudo abrirlo (código " + entero(codigo) + ")");
    return {};
}

lib::Resultado<void> abrir(std::string_view ruta) { return abrir_en(listar_instalados(), ruta); }

bool esperar_a_verlo(const std::function<bool()>& abierto) {
    for (int i = 0; i < kPruebasDeVentana; ++i) {
        if (abierto()) return true;
        plataforma::reloj().dormir(kPausaDeVentana);
    }
    return false;
}

lib::Resultado<obs::acciones::Recibo> abrir_programa(std::string_view nombre, std::uint64_t cuando) {
    auto a = encontrar(nombre);
    if (!a) return lib::falla(std::move(a).error());
    const ProgramaInstalado& p = a->elegido;
    // A program already running is not launched a second time, and the receipt counts as verified.
    if (esta_abierto(p.ruta)) return recibo_de("abierto", p.nombre + " ya estaba abierto", true, cuando);
    // abrir builds the list again, so a program that vanished since the search is refused here.
    if (auto abierto = abrir(p.ruta); !abierto) return lib::falla(abierto.error());
    if (esperar_a_verlo([&] { return esta_abierto(p.ruta); }))
        return recibo_de("cerrado", p.nombre + " abierto", true, cuando);
    // A launch Windows accepted but whose process was not seen in time is an unverified receipt,
    // not a failure, so callers handle it like any other result.
    return recibo_de("cerrado", "Windows lo lanzó, pero no veo " + p.nombre + " abierto", false, cuando);
}

lib::Resultado<obs::acciones::Recibo> abrir_windows_update(std::uint64_t cuando) {
    // As every other control of the PC says it: no Windows, no Windows Update.
    if (!plataforma::hay_windows())
        return lib::falla("Este sistema no es Windows: Windows Update sólo existe en Windows, así que no hay nada que "
                          "abrir.");
    // This is a settings address, not a program path, so it goes straight to the shell without the
    // list or folder checks.
    if (plataforma::abrir_con_shell("ms-settings:windowsupdate", std::nullopt) <= 32)
        return lib::falla("Windows no pudo abrir esa pantalla");
    return obs::acciones::recibo("sistema.abrir_windows_update", "Windows Update", "",
                                 "Abrí Windows Update. Dale a «Buscar actualizaciones»: eso david no lo puede hacer "
                                 "por ti sin permisos de administrador.",
                                 true, "", true, cuando);
}

// With no alternatives "otros" is an empty array, not a missing key.
nlohmann::ordered_json escribir_propuesta(const Apertura& a) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["elegido"] = escribir_apertura(a.elegido);
    j["otros"] = escribir_aperturas(a.otros);
    return j;
}

}  // namespace programas
