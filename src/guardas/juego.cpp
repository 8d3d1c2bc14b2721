/*
 * Compares the names of the running processes with two fixed tables and words the refusal when one
 * matches. A check enters through juego_o_ciego, which holds the cache's lock, reads a new list if
 * the stored answer is too old and passes it to detectar. An unreadable list travels beside the
 * result as a separate flag, so that negativa_de can refuse in that case too instead of taking it
 * for "nothing found".
 */
#include "guardas/juego.hpp"

#include <algorithm>

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/consola.hpp"
#include "plataforma/ejecutar.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/windows_raiz.hpp"

namespace guardas {

// Rows match by whole-name equality after nombre_comparable, so "cod" matches cod.exe but not a
// longer name that contains it. A row with capitals or an ".exe" ending would match nothing.
const std::vector<ProcesoVigilado> kJuegos = {
    {"valorant-win64-shipping", "Valorant"},
    {"valorant", "Valorant"},
    {"cs2", "Counter-Strike 2"},
    {"csgo", "Counter-Strike"},
    {"fortniteclient-win64-shipping", "Fortnite"},
    {"r5apex", "Apex Legends"},
    {"league of legends", "League of Legends"},
    {"leagueoflegends", "League of Legends"},
    {"dota2", "Dota 2"},
    {"overwatch", "Overwatch"},
    {"rainbowsix", "Rainbow Six Siege"},
    {"modernwarfare", "Call of Duty"},
    {"cod", "Call of Duty"},
    {"bo6", "Call of Duty"},
    {"javaw", "Minecraft"},
    {"minecraft", "Minecraft"},
    {"gta5", "GTA V"},
    {"gtav", "GTA V"},
    {"rdr2", "Red Dead Redemption 2"},
    {"tslgame", "PUBG"},
    {"rustclient", "Rust"},
    {"destiny2", "Destiny 2"},
    {"rocketleague", "Rocket League"},
    {"eldenring", "Elden Ring"},
    {"warframe", "Warframe"},
    {"palworld-win64-shipping", "Palworld"},
    {"marvelrivals", "Marvel Rivals"},
    {"thefinals", "The Finals"},
    {"deltaforceclient-win64-shipping", "Delta Force"},
};

// Reached when no game row matched. A hit here sets antitrampas, which changes the opening of the
// refusal.
const std::vector<ProcesoVigilado> kAntitrampas = {
    {"vgc", "Vanguard (Valorant)"},
    {"vgtray", "Vanguard (Valorant)"},
    {"beservice", "BattlEye"},
    {"be_service", "BattlEye"},
    {"easyanticheat", "Easy Anti-Cheat"},
    {"start_protected_game", "Easy Anti-Cheat"},
    {"faceitservice", "FACEIT AC"},
    {"esea", "ESEA AC"},
    {"ricochet", "Ricochet (Call of Duty)"},
};

namespace {

// tasklist answers in well under a second; a machine so busy that it takes
// ten is not one to act on blind.
constexpr std::chrono::seconds kLimiteTasklist{10};

}  // namespace

// Works line by line: `"obs64.exe","1234"` yields obs64.exe. The views point into texto, and
// emplace_back copies each name out before texto is destroyed.
std::vector<std::string> leer_tasklist(std::string_view salida) {
    const std::string texto = lib::utf8::codificar(lib::utf8::decodificar(salida));
    std::vector<std::string> nombres;
    std::string_view resto = texto;
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        const auto abre = linea.find('"');
        // A line without a quote is not a CSV row, so it adds no name.
        if (abre == std::string_view::npos) continue;
        const std::string_view campo = linea.substr(abre + 1);
        // If the closing quote is missing, find returns npos and the rest of the line becomes the
        // name.
        nombres.emplace_back(campo.substr(0, campo.find('"')));
    }
    return nombres;
}

// Nothing and an empty vector differ: nothing makes the verdict blind, while an empty vector
// counts as no game running.
std::optional<std::vector<std::string>> lista_tasklist() {
    const auto programa = plataforma::herramienta_sistema("tasklist.exe");
    if (!programa) return std::nullopt;
    plataforma::Orden orden;
    orden.programa = *programa;
    // /nh drops the header row, whose quoted first column would otherwise be read as a process
    // name.
    orden.argumentos = {"/fo", "csv", "/nh"};
    orden.limite = kLimiteTasklist;
    const auto hecho = plataforma::ejecutar(orden);
    if (!hecho) return std::nullopt;
    // A list cut short, or one from a tool that reported a failure, could
    // leave the game out: it is no list at all.
    if (hecho->vencido || hecho->codigo != 0 || hecho->salida_cortada) return std::nullopt;
    return leer_tasklist(plataforma::texto_de_consola(hecho->salida));
}

// Lower case comes before the suffix test, so ".EXE" is removed as well: " CS2.EXE " becomes
// "cs2".
std::string nombre_comparable(std::string_view proceso) {
    std::string nombre =
        lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(lib::utf8::recortar(proceso))));
    constexpr std::string_view exe = ".exe";
    // The size test comes first because the subtraction is unsigned and would wrap on a name
    // shorter than four bytes.
    while (nombre.size() >= exe.size() && std::string_view(nombre).substr(nombre.size() - exe.size()) == exe)
        nombre.resize(nombre.size() - exe.size());
    return nombre;
}

// Walks the tables, not the process list: {"vgc.exe", "cs2.exe"} gives Counter-Strike 2 with
// antitrampas false, although vgc comes first.
std::optional<JuegoDetectado> detectar(const std::vector<std::string>& procesos) {
    std::vector<std::string> nombres;
    nombres.reserve(procesos.size());
    for (const auto& p : procesos) nombres.push_back(nombre_comparable(p));
    const auto corre = [&](std::string_view proceso) {
        return std::find(nombres.begin(), nombres.end(), proceso) != nombres.end();
    };
    for (const auto& fila : kJuegos)
        if (corre(fila.proceso)) return JuegoDetectado{std::string(fila.nombre), false};
    for (const auto& fila : kAntitrampas)
        if (corre(fila.proceso)) return JuegoDetectado{std::string(fila.nombre), true};
    return std::nullopt;
}

// The lock is held while the list is read, so a second caller waits and then reuses the fresh
// answer instead of starting another read.
Veredicto juego_o_ciego(CacheJuego& cache) {
    std::lock_guard cerrado(cache.cerrojo);
    plataforma::Reloj& reloj = cache.reloj ? *cache.reloj : plataforma::reloj();
    // cuando is empty until the first check. A blind answer is reused like any other, so a failed
    // read is not retried within the window.
    if (cache.cuando && reloj.monotono() - *cache.cuando < kVidaCache)
        return Veredicto{cache.resultado, !cache.lista_leida};
    const auto lista = cache.listar ? cache.listar() : lista_tasklist();
    cache.lista_leida = lista.has_value();
    // A failed read also clears the game found earlier; lista_leida then tells this empty result
    // from a real "no game".
    cache.resultado = lista ? detectar(*lista) : std::nullopt;
    // Taken after the list: the 3 seconds count from the answer, not from a
    // slow tool's start.
    cache.cuando = reloj.monotono();
    return Veredicto{cache.resultado, !cache.lista_leida};
}

std::optional<JuegoDetectado> juego_protegido(CacheJuego& cache) { return juego_o_ciego(cache).juego; }

std::string negativa(const JuegoDetectado& juego, std::string_view cosa) {
    std::string t = juego.antitrampas ? "Veo " + juego.nombre + " en marcha" : "Tienes " + juego.nombre + " abierto";
    t += ", así que no voy a tocar «";
    t += cosa;
    t += "». Con una partida abierta no toco nada del juego ni de la gráfica: es lo que podría costarte la cuenta. "
         "Cierra el juego y lo hago en un segundo. Mientras tanto sí puedo arreglarte cosas de OBS y mirar cómo va "
         "la emisión.";
    return t;
}

std::string negativa_ciega(std::string_view cosa) {
    std::string t = "No pude ver qué programas tienes abiertos, así que no voy a tocar «";
    t += cosa;
    t += "»: si hubiera un juego con antitrampas en marcha, podría costarte la cuenta. Vuelve a pedírmelo en unos "
         "segundos; mientras tanto sí puedo arreglarte cosas de OBS y mirar cómo va la emisión.";
    return t;
}

// An empty return is permission to act, so both refusals have to be ruled out first. A found game
// goes first because its text can name what to close.
std::optional<std::string> negativa_de(const Veredicto& veredicto, std::string_view cosa) {
    if (veredicto.juego) return negativa(*veredicto.juego, cosa);
    if (veredicto.ciego) return negativa_ciega(cosa);
    return std::nullopt;
}

}  // namespace guardas
