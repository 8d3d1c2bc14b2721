// What winget's exit codes mean to the streamer, which ids and queries are
// sent at all, and the argument lists. No process here.

#include <array>
#include <cstdint>

#include "lib/base/ascii.hpp"
#include "lib/base/utf8.hpp"
#include "winget/tabla.hpp"
#include "winget/winget.hpp"

namespace winget {

namespace {

// The code is unsigned because literals such as 0x8A150014 do not fit a signed 32-bit integer;
// signed exit codes are cast before they are compared.
struct Fila {
    std::uint32_t codigo;
    bool exito;
    const char* texto;
};

// The codes winget uses for an install that did not happen, or did not need
// to. 0x8A15002B comes also when winget cannot tell the installed version, so
// its text claims only what is true either way. 0x8A15010A means the installer
// asked for a restart *before* it can finish: nothing is installed yet.
// 0x8A150109 (restart to finish) is turned into 0 by current winget; an older
// one that still sends it did install, so it keeps a success text.
constexpr std::array kCodigos{
    Fila{0x00000000, true, "Listo"},
    Fila{0x8A15002B, true, "Ya estaba instalado y winget no encontró una versión más nueva."},
    Fila{0x8A150061, true, "Ya estaba instalado."},
    Fila{0x8A15010D, true, "Ya estaba instalado."},
    Fila{0x8A150109, true, "Instalado, pero hay que reiniciar para terminar."},
    Fila{0x8A15010E, true, "Ya tienes una versión más nueva."},
    Fila{0x8A15010A, false, "La instalación no terminó: hay que reiniciar Windows antes y volver a pedírmelo."},
    Fila{0x8A150008, false, "Falló la descarga: revisa tu conexión."},
    Fila{0x8A150010, false, "Ese programa no tiene instalador para este Windows."},
    Fila{0x8A150011, false, "El archivo descargado no coincide con lo esperado; no lo instalé."},
    Fila{0x8A150014, false, "No encontré ese programa en winget."},
    Fila{0x8A150035, false, "No encontré ese programa en winget."},
    Fila{0x8A150016, false, "Hay varios programas con ese nombre: dime cuál."},
    Fila{0x8A150019, false, "Ese programa necesita permisos de administrador."},
    Fila{0x8A15003A, false, "La política de este equipo no deja instalarlo."},
    Fila{0x8A15010F, false, "La política de este equipo no deja instalarlo."},
    Fila{0x8A150056, false, "Ese instalador no se puede usar así en este equipo."},
    Fila{0x8A150101, false, "El programa está abierto: ciérralo y vuelve a pedírmelo."},
    Fila{0x8A150102, false, "Hay otra instalación en curso: espera a que termine."},
    Fila{0x8A150105, false, "No queda espacio en el disco."},
    Fila{0x8A150107, false, "No hay conexión a internet."},
    Fila{0x8A15010C, false, "Se canceló la instalación (no se aceptó el permiso de Windows)."},
};

constexpr std::uint32_t kSinPaquete = 0x8A150014;  // NO_APPLICATIONS_FOUND

// Codes after which the package was on the PC before this install.
constexpr std::array<std::uint32_t, 4> kYaEstaba{0x8A150061, 0x8A15010D, 0x8A15002B, 0x8A15010E};

bool es_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// Looks the code up in kCodigos after the cast, so exit code -1978335212 matches the row
// 0x8A150014. A code without a row counts as a failure, and its text carries the number in hex.
TextoCodigo texto_de_codigo(std::int32_t codigo) {
    const auto c = static_cast<std::uint32_t>(codigo);
    for (const auto& f : kCodigos)
        if (f.codigo == c) return {f.exito, f.texto};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex(8, '0');
    // Fills the eight digits from the right, four bits a step, and keeps leading zeros: 0x643 puts
    // 3 at index 7, 4 at 6 and 6 at 5, giving "00000643".
    for (int i = 7, v = 0; i >= 0; --i, v += 4) hex[i] = kHex[(c >> v) & 0xF];
    return {false, "winget no pudo (código 0x" + hex + ")."};
}

// Accepts two to eight parts joined by dots, each of 1 to 32 characters and starting with an ASCII
// letter or digit, so an accepted id cannot begin like a command-line option. leer_tabla also uses
// it to drop rows whose id cell is not a package id.
bool id_valido(std::string_view id) {
    id = lib::utf8::recortar(id);
    if (id.empty() || id.size() > 128) return false;
    std::size_t partes = 0;
    std::size_t inicio = 0;
    while (true) {
        // With no dot left, find gives npos and min turns it into the size, which ends the loop
        // below. In "A." the second round starts at the size, finds an empty part and refuses the
        // id.
        const auto fin = std::min(id.find('.', inicio), id.size());
        const auto parte = id.substr(inicio, fin - inicio);
        if (parte.empty() || parte.size() > 32 || !es_ascii_alnum(parte[0])) return false;
        for (char c : parte)
            if (!es_ascii_alnum(c) && c != '+' && c != '-' && c != '_') return false;
        if (++partes > 8) return false;
        if (fin == id.size()) break;
        inicio = fin + 1;
    }
    return partes >= 2;
}

bool consulta_valida(std::string_view consulta) {
    consulta = lib::utf8::recortar(consulta);
    // The limits count UTF-8 bytes after trimming, not characters: "a" is too short, while "ñ"
    // takes two bytes and passes.
    if (consulta.size() < 2 || consulta.size() > 80) return false;
    // Control characters are looked for in decoded code points, since bytes from 0x80 to 0x9F also
    // occur inside ordinary UTF-8 letters.
    for (char32_t c : lib::utf8::decodificar(consulta))
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return true;
}

// Sets "encontrados" even for an empty list, as an empty array, replacing what the key held; the
// ordered type keeps the fields in the order written here.
void escribir_busqueda(nlohmann::ordered_json& objeto, const std::vector<ProgramaWinget>& lista) {
    auto arreglo = nlohmann::ordered_json::array();
    for (const auto& p : lista) {
        nlohmann::ordered_json o;
        o["nombre"] = p.nombre;
        o["id"] = p.id;
        o["version"] = p.version;
        o["origen"] = p.origen;
        arreglo.push_back(std::move(o));
    }
    objeto["encontrados"] = std::move(arreglo);
}

// The query stays a single list element, spaces included. The last two flags keep winget from
// stopping to ask a question.
std::vector<std::string> argumentos_busqueda(std::string_view consulta) {
    return {"search", "--query", std::string(lib::utf8::recortar(consulta)), "--source", "winget",
            "--accept-source-agreements", "--disable-interactivity"};
}

// With --exact the id must match whole, so a longer id that merely contains it is not picked.
std::vector<std::string> argumentos_instalacion(std::string_view id) {
    return {"install", "--exact", "--id", std::string(id), "--source", "winget", "--silent",
            "--accept-package-agreements", "--accept-source-agreements", "--disable-interactivity"};
}

std::vector<std::string> argumentos_lista(std::string_view id) {
    return {"list", "--exact", "--id", std::string(id), "--source", "winget", "--accept-source-agreements",
            "--disable-interactivity"};
}

// Tells "not installed" from "could not find out": a list that ran and has no row for the id gives
// no, while a failed run gives no_se.
Instalado leer_lista(std::string_view id, std::int32_t codigo, std::string_view salida) {
    using E = Instalado::Estado;
    // Has to come before the general check, because this code is nonzero too and would otherwise
    // end as no_se.
    if (static_cast<std::uint32_t>(codigo) == kSinPaquete) return {E::no, ""};
    if (codigo != 0) return {E::no_se, ""};
    const auto buscado = lib::utf8::recortar(id);
    for (const auto& fila : leer_tabla(salida))
        if (lib::ascii::iguales(fila.id, buscado)) return {E::si, fila.version};
    return {E::no, ""};
}

// Builds the receipt from the exit code and the installed state read before and after. A failing
// code returns its text as the error, and no receipt is made.
lib::Resultado<obs::acciones::Recibo> respuesta_instalacion(std::string_view id, std::int32_t codigo,
                                                            std::uint64_t cuando, const Instalado& antes,
                                                            const Instalado& despues) {
    using E = Instalado::Estado;
    auto texto = texto_de_codigo(codigo);
    if (!texto.exito) return lib::falla(std::move(texto.texto));
    bool ya_estaba = false;
    // The codes in kYaEstaba all have success rows in kCodigos, so the return above does not
    // swallow them.
    for (auto c : kYaEstaba) ya_estaba = ya_estaba || c == static_cast<std::uint32_t>(codigo);
    const auto con_version = [](const Instalado& i) {
        return i.version.empty() ? std::string("instalado") : "instalado (versión " + i.version + ")";
    };
    std::string texto_antes = "no instalado";
    // What the earlier list saw wins, since it can name the version; the exit code comes next. So
    // no_se before plus 0x8A150061 reads "ya estaba instalado", and "no instalado" remains only
    // when neither says otherwise.
    if (antes.estado == E::si)
        texto_antes = con_version(antes);
    else if (ya_estaba)
        texto_antes = "ya estaba instalado";
    else if (antes.estado == E::no_se)
        texto_antes = "no sé si estaba instalado";
    // Exit 0 over a package that was there: winget upgraded it.
    if (codigo == 0 && antes.estado == E::si) {
        texto.texto = "Ya estaba " + con_version(antes) + " y winget lo actualizó";
        // The new version is named only when it is known and differs. From 1.0 to 1.1 the text
        // ends "lo actualizó a la versión 1.1."; with the same or an unknown version it stops at
        // "lo actualizó."
        if (despues.estado == E::si && !despues.version.empty() && despues.version != antes.version)
            texto.texto += " a la versión " + despues.version;
        texto.texto += ".";
    }
    return obs::acciones::recibo("sistema.instalar_programa", "Instalar " + std::string(id), std::move(texto_antes),
                                 std::move(texto.texto), true, "", false, cuando);
}

}  // namespace winget
