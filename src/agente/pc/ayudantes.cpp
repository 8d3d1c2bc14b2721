/*
 * Supplies the setting and start-up actions with what they share: running Windows' own tools
 * hidden or elevated, reading and writing registry values, listing the programs that start with
 * Windows, reading powercfg output, checking JSON arguments and building undo records. Tool calls
 * go from a bare name through ruta_de_programa to a full path, then through ejecutar_oculto, which
 * turns start failures, timeouts and exit codes into one text error. Parsers take a view of the
 * output and eat it from the front, so repeated calls walk through it. Readers of arguments answer
 * nothing for a wrong type instead of throwing, and leave the decision to the caller. The undo
 * builders and the argument readers must agree on member names.
 */
#include "agente/pc/ayudantes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "lib/base/ascii.hpp"
#include "lib/base/paginas.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/consola.hpp"
#include "plataforma/ejecutar.hpp"
#include "plataforma/elevar.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/windows_raiz.hpp"

namespace agente::pc {

namespace {

std::string recortado(std::string_view t) { return std::string(lib::utf8::recortar(t)); }

// The next piece of `resto` between Unicode white space, taken off its front;
// empty at the end.
std::string_view siguiente_pieza(std::string_view& resto) {
    // Skips white space, then takes everything up to the next one. The result points into the
    // caller's text, so it lasts as long as that text; an empty piece therefore means the end,
    // never two spaces in a row.
    const auto* p = reinterpret_cast<const unsigned char*>(resto.data());
    const std::size_t n = resto.size();
    std::size_t i = 0;
    const auto espacio_en = [&](std::size_t k, std::size_t& largo) {
        const auto s = lib::utf8::secuencia(p + k, n - k);
        largo = s.largo;
        // A malformed sequence does not count as white space and stays inside the piece, so
        // damaged output cannot split a value in two.
        return s.valida && lib::utf8::es_espacio(s.punto);
    };
    std::size_t largo = 0;
    while (i < n && espacio_en(i, largo)) i += largo;
    const std::size_t inicio = i;
    while (i < n && !espacio_en(i, largo)) i += largo;
    const std::string_view pieza = resto.substr(inicio, i - inicio);
    resto.remove_prefix(i);
    return pieza;
}

// Tests the shape alone: 36 bytes with four hyphens, wherever they stand. Code that passes the
// piece on as an argument still has to check its characters with guid_invalido.
bool parece_guid(std::string_view pieza) {
    return pieza.size() == 36 && std::count(pieza.begin(), pieza.end(), '-') == 4;
}

// Independent of the locale. The longest value, the lowest int64, takes 20 characters and fits the
// buffer.
std::string entero(std::int64_t n) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// Touches A to Z alone, so the bytes of accented letters stay as they are and the length does not
// change.
std::string a_minusculas_ascii(std::string_view t) {
    std::string s(t);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// PowerShell writes UTF-8 (the scripts set its output encoding, and Windows
// PowerShell's UTF-8 begins with a byte-order mark); Windows' own console
// tools write their console's code page.
std::string texto_de(std::string_view programa, std::string_view bytes) {
    // Matches by prefix, so "PowerShell.exe" is decoded like "powershell". The encoding set in
    // argumentos_powershell and this choice belong together; changing one alone garbles accented
    // text.
    if (a_minusculas_ascii(programa).starts_with("powershell"))
        return lib::paginas::a_utf8(bytes, lib::paginas::kUtf8);
    return plataforma::texto_de_consola(bytes);
}

}  // namespace

// ---- Programs -------------------------------------------------------------

std::optional<std::filesystem::path> ruta_de_programa(std::string_view programa) {
    // Accepts a bare tool name, in any case and with or without .exe: "REG.EXE" becomes "reg" and
    // then reg.exe. Slashes, dots, colons and spaces give nothing, so a caller cannot pass a path
    // of its own.
    std::string base = a_minusculas_ascii(programa);
    // The length test leaves a lone ".exe" whole, and its dot then gets it refused below.
    if (base.size() > 4 && base.ends_with(".exe")) base.resize(base.size() - 4);
    if (base.empty()) return std::nullopt;
    for (const char c : base)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return std::nullopt;
    // These two do not sit directly in System32: explorer.exe is in the Windows folder itself and
    // powershell.exe in a subfolder.
    if (base == "explorer") return plataforma::archivo_de_windows("explorer.exe");
    if (base == "powershell") return plataforma::archivo_de_windows("System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    return plataforma::herramienta_sistema(base + ".exe");
}

// Gives the words that error sentences use in place of a file name; a tool without a line here
// gets the general wording, so a new one works without a change.
std::string herramienta_en_palabras(std::string_view programa) {
    std::string base = lib::ascii::minusculas(programa);
    if (base.ends_with(".exe")) base.resize(base.size() - 4);
    if (base == "powershell") return "PowerShell";
    if (base == "powercfg") return "la herramienta de energía de Windows";
    if (base == "taskkill") return "la herramienta de Windows que cierra programas";
    if (base == "explorer") return "el Explorador de Windows";
    if (base == "reg") return "el editor del registro de Windows";
    return "una herramienta de Windows";
}

// Succeeds only with exit code 0 and then gives the standard output untrimmed; error output is
// dropped in that case. It blocks until the tool ends or `limite` passes.
lib::Resultado<std::string> ejecutar_oculto(std::string_view programa, const std::vector<std::string>& argumentos,
                                            std::chrono::milliseconds limite) {
    const std::string nombre = herramienta_en_palabras(programa);
    const auto ruta = ruta_de_programa(programa);
    if (!ruta) return lib::falla("no pude lanzar " + nombre + ": no está en la carpeta de Windows");
    plataforma::Orden orden;
    orden.programa = *ruta;
    orden.argumentos = argumentos;
    orden.limite = limite;
    orden.tope_salida = kTopeOculto;
    auto hecho = plataforma::ejecutar(orden);
    if (!hecho) return lib::falla("no pude lanzar " + nombre + ": " + hecho.error());
    // Tested before the exit code, because a run that was cut short has no result of its own to
    // judge. The limit is shown in whole seconds: 1500 ms reads as 1 s.
    if (hecho->vencido) {
        const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(limite).count();
        return lib::falla(nombre + " tardó más de " + entero(segundos) + " s y no esperé más");
    }
    std::string salida = texto_de(programa, hecho->salida);
    if (hecho->codigo == 0) return salida;
    // Joins both streams, since a tool may explain a failure on either. The outer trim removes the
    // joining space when one is empty; when both are, the error text is empty too.
    return lib::falla(recortado(recortado(salida) + " " + recortado(texto_de(programa, hecho->error))));
}

// The profile is skipped so that the user's own start-up script cannot add output to be parsed,
// and a prompt fails instead of waiting in a hidden window. The encoding is set ahead of the
// script, before it can print.
std::vector<std::string> argumentos_powershell(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
            "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; " + std::string(script)};
}

lib::Resultado<std::string> powershell(std::string_view script) {
    return ejecutar_oculto("powershell", argumentos_powershell(script));
}

// Refuses what could change how a Windows command line is split: a quote would close the argument
// early, and a final backslash, as in "HKLM\SOFTWARE\", would escape the quote that closes it.
// Control characters and malformed UTF-8 are refused too; an empty argument passes.
bool argumento_seguro_para_reg(std::string_view argumento) {
    if (!lib::utf8::valido(argumento)) return false;
    if (!argumento.empty() && argumento.back() == '\\') return false;
    for (const char32_t c : lib::utf8::decodificar(argumento))
        if (c == U'"' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return true;
}

// Checks all the arguments before the permission prompt appears, so a bad one never costs the user
// a click. Output is not captured; the exit code alone tells whether reg.exe succeeded.
lib::Resultado<void> reg_elevado(const std::vector<std::string>& argumentos) {
    for (const auto& a : argumentos)
        if (!argumento_seguro_para_reg(a)) return lib::falla(std::string(kArgumentoRegInseguro));
    const auto reg = plataforma::herramienta_sistema("reg.exe");
    if (!reg) return lib::falla("Windows no lo aplicó: no encontré el editor del registro en la carpeta de sistema");
    const auto hecho = plataforma::ejecutar_elevado(*reg, argumentos, kLimiteElevado);
    if (!hecho) {
        // Saying no to the prompt is the user's choice and not a fault of Windows, so it has its
        // own fixed sentence.
        if (hecho.error().cancelado) return lib::falla(std::string(kSinPermiso));
        return lib::falla("Windows no lo aplicó: " + hecho.error().texto);
    }
    if (*hecho != 0) return lib::falla("Windows no lo aplicó: el editor del registro acabó con el código " + entero(*hecho));
    return {};
}

// ---- Registry -------------------------------------------------------------

namespace {

// A missing value, a failed read and a value of another type all come back as nothing; callers
// cannot tell them apart.
std::optional<std::uint32_t> leer_dword(plataforma::Raiz raiz, std::string_view ruta, std::string_view nombre) {
    const auto v = plataforma::registro_del_sistema().leer(raiz, ruta, nombre);
    if (!v || v->tipo != plataforma::TipoValor::Dword) return std::nullopt;
    return static_cast<std::uint32_t>(v->numero);
}

}  // namespace

std::optional<std::uint32_t> leer_dword_hkcu(std::string_view ruta, std::string_view nombre) {
    return leer_dword(plataforma::Raiz::UsuarioActual, ruta, nombre);
}

// Nothing here means that no number is set for the machine, which gpu_programacion turns into an
// undo that deletes the value.
std::optional<std::uint32_t> leer_hwschmode() { return leer_dword(plataforma::Raiz::Maquina, kClaveGraficos, "HwSchMode"); }

lib::Resultado<void> abrir_clave_hkcu(std::string_view ruta) {
    const auto hecho = plataforma::registro_del_sistema().crear_clave(plataforma::Raiz::UsuarioActual, ruta);
    if (!hecho) return lib::falla(hecho.error().texto);
    return {};
}

// With `poner` false, `valor` is ignored and the value is deleted. The key is opened or created
// first in both cases.
lib::Resultado<void> poner_o_borrar_dword(std::string_view ruta, std::string_view nombre, bool poner,
                                         std::uint32_t valor) {
    if (auto abierta = abrir_clave_hkcu(ruta); !abierta) return abierta;
    auto& reg = plataforma::registro_del_sistema();
    if (poner) {
        const auto hecho =
            reg.escribir(plataforma::Raiz::UsuarioActual, ruta, nombre, plataforma::ValorRegistro::dword(valor));
        if (!hecho) return lib::falla(hecho.error().texto);
        return {};
    }
    const auto hecho = reg.borrar(plataforma::Raiz::UsuarioActual, ruta, nombre);
    // A value that is already gone is what the caller wanted, so it counts as done; this lets the
    // same undo run twice.
    if (!hecho && !hecho.error().no_encontrado()) return lib::falla(hecho.error().texto);
    return {};
}

// Reads and writes one entry at a time and returns the earlier values in the order given. Each
// path and name should appear once: a second entry for the same value would record what the first
// had just written.
lib::Resultado<nlohmann::json> escribir_registro(const std::vector<EscrituraRegistro>& escrituras) {
    auto valores = nlohmann::json::array();
    for (const auto& e : escrituras) {
        const auto antes = leer_dword_hkcu(e.ruta, e.nombre);
        // A value that did not exist is stored as null and not as 0, because the undo has to
        // delete it instead of writing a number.
        valores.push_back({{"ruta", e.ruta}, {"nombre", e.nombre}, {"valor", antes ? nlohmann::json(*antes) : nullptr}});
        if (auto hecho = poner_o_borrar_dword(e.ruta, e.nombre, e.poner, e.valor); !hecho)
            return lib::falla(hecho.error());
    }
    return nlohmann::json{{"valores", std::move(valores)}};
}

// The lowest bit of the first byte decides: 0x02 is even and means enabled, 0x03 is odd and means
// disabled. An empty record counts as enabled.
bool aprobado(std::string_view registro) {
    return registro.empty() || (static_cast<unsigned char>(registro.front()) % 2) == 0;
}

// Each origin keeps its approval records under a key of its own. The path has no root; the caller
// pairs it with the user's or the machine's.
std::string_view clave_aprobados(OrigenInicio origen) {
    switch (origen) {
        case OrigenInicio::run32: return kClaveAprobados32;
        case OrigenInicio::carpeta: return kClaveAprobadosCarpeta;
        case OrigenInicio::run: break;
    }
    return kClaveAprobados;
}

// run32 needs no look at `de_maquina`, since programas_de_inicio reads that key from the machine
// root alone. The other two origins exist for both user and machine.
std::string_view nombre_origen(const ProgramaInicio& p) {
    switch (p.origen) {
        case OrigenInicio::run32: return "maquina32";
        case OrigenInicio::carpeta: return p.de_maquina ? "carpeta_comun" : "carpeta";
        case OrigenInicio::run: break;
    }
    return p.de_maquina ? "maquina" : "usuario";
}

namespace {

// Whether Windows lets it start: no approval record, or one that says so.
// The record is raw bytes; a number stored there reads by its first (lowest)
// byte, as Windows keeps it.
bool activado_segun(plataforma::Registro& reg, plataforma::Raiz raiz, std::string_view clave, std::string_view nombre) {
    // Windows writes a record once someone has switched the entry, so a missing one means that it
    // starts.
    const auto r = reg.leer(raiz, clave, nombre);
    if (!r) return true;
    if (r->tipo == plataforma::TipoValor::Binario) return aprobado(r->bytes);
    // The lowest byte comes first in memory, so the parity of the number equals the parity of that
    // first byte, the same test as in aprobado.
    if (r->tipo == plataforma::TipoValor::Dword || r->tipo == plataforma::TipoValor::Qword) return r->numero % 2 == 0;
    return true;
}

// The items of a Startup folder (a Windows path), by file name: every file
// but the folder's hidden desktop.ini, as Explorer starts them.
std::vector<std::string> items_de_carpeta(const std::string& carpeta) {
    // A folder that is missing or cannot be opened gives an empty list, so the other sources are
    // still listed.
    std::vector<std::string> nombres;
    std::error_code ec;
    std::filesystem::directory_iterator it(plataforma::a_local(carpeta), ec);
    if (ec) return nombres;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code ec_tipo;
        // Subfolders are left out. The link test looks at the link itself, so one whose target is
        // gone still counts as an item.
        if (!it->is_regular_file(ec_tipo) && !it->is_symlink(ec_tipo)) continue;
        const std::string nombre = it->path().filename().string();
        // Names that are not valid UTF-8 are skipped: these texts may end up in JSON, which cannot
        // hold them.
        if (!lib::utf8::valido(nombre) || a_minusculas_ascii(nombre) == "desktop.ini") continue;
        nombres.push_back(nombre);
        if (nombres.size() >= 200) break;
    }
    // Directory order is unspecified, so sorting without regard to ASCII case keeps the list the
    // same from one call to the next.
    std::sort(nombres.begin(), nombres.end(),
              [](const std::string& a, const std::string& b) { return a_minusculas_ascii(a) < a_minusculas_ascii(b); });
    return nombres;
}

}  // namespace

// Joins registry entries and Startup folder items into one list. The same name may appear more
// than once with different origins; nothing is merged, because each origin has its own approval
// record.
std::vector<ProgramaInicio> programas_de_inicio() {
    using plataforma::Raiz;
    auto& reg = plataforma::registro_del_sistema();
    std::vector<ProgramaInicio> lista;
    struct Fuente {
        Raiz raiz;
        std::string_view run;
        OrigenInicio origen;
    };
    // The order gives user entries first, then the machine's, then the machine's 32-bit ones. A
    // key that cannot be read is passed over and does not spoil the rest.
    for (const auto& f : {Fuente{Raiz::UsuarioActual, plataforma::kClaveRun, OrigenInicio::run},
                          Fuente{Raiz::Maquina, plataforma::kClaveRun, OrigenInicio::run},
                          Fuente{Raiz::Maquina, kClaveRun32, OrigenInicio::run32}}) {
        auto valores = reg.valores(f.raiz, f.run);
        if (!valores) continue;
        for (const auto& [nombre, valor] : *valores)
            lista.push_back({nombre, activado_segun(reg, f.raiz, clave_aprobados(f.origen), nombre),
                             f.raiz == Raiz::Maquina, f.origen, ""});
    }
    struct Carpeta {
        Raiz raiz;
        const char* variable;
        const char* resto;
    };
    for (const auto& c : {Carpeta{Raiz::UsuarioActual, "APPDATA", "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
                          Carpeta{Raiz::Maquina, "ProgramData", "\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"}}) {
        const auto base = plataforma::entorno::leer(c.variable);
        // An empty variable would turn the fixed rest into a path from the root of the current
        // drive, so it is treated like a missing one.
        if (!base || base->empty()) continue;
        for (const auto& archivo : items_de_carpeta(*base + c.resto)) {
            std::string nombre = archivo;
            // "Notas.lnk" is shown as "Notas", but its approval record is stored under the full
            // file name, so `archivo` is used for that lookup and kept in the entry.
            if (nombre.size() > 4 && a_minusculas_ascii(nombre).ends_with(".lnk")) nombre.resize(nombre.size() - 4);
            lista.push_back({nombre, activado_segun(reg, c.raiz, kClaveAprobadosCarpeta, archivo),
                             c.raiz == Raiz::Maquina, OrigenInicio::carpeta, archivo});
        }
    }
    return lista;
}

// ---- powercfg --------------------------------------------------------------

lib::Resultado<std::string> plan_activo() {
    // The answer surrounds the GUID with words in the language of Windows, so it is found by its
    // shape and not by its place or label.
    auto salida = ejecutar_oculto("powercfg", {"/getactivescheme"});
    if (!salida) return lib::falla(std::move(salida).error());
    if (auto guid = primer_guid(*salida)) return std::move(*guid);
    return lib::falla("no supe leer el plan de energía");
}

// Moves `resto` past each piece it looks at, whether used or not. "0x00000001" gives 1; "0x1)" and
// numbers beyond 32 bits are skipped, and the search goes on.
std::optional<std::uint32_t> siguiente_hex(std::string_view& resto) {
    for (std::string_view pieza = siguiente_pieza(resto); !pieza.empty(); pieza = siguiente_pieza(resto)) {
        if (!pieza.starts_with("0x")) continue;
        pieza.remove_prefix(2);
        // std::from_chars does not take a plus sign, so one after the prefix is removed by hand.
        if (pieza.starts_with('+')) pieza.remove_prefix(1);
        if (pieza.empty()) continue;
        std::uint32_t v = 0;
        const auto [fin, ec] = std::from_chars(pieza.data(), pieza.data() + pieza.size(), v, 16);
        if (ec == std::errc{} && fin == pieza.data() + pieza.size()) return v;
    }
    return std::nullopt;
}

// Keeps the order of the text and the duplicates; usb depends on this, since it picks the last two
// by position.
std::vector<std::uint32_t> valores_hex(std::string_view texto) {
    std::vector<std::uint32_t> salida;
    while (const auto v = siguiente_hex(texto)) salida.push_back(*v);
    return salida;
}

std::optional<std::string> primer_guid(std::string_view texto) {
    for (std::string_view pieza = siguiente_pieza(texto); !pieza.empty(); pieza = siguiente_pieza(texto))
        if (parece_guid(pieza)) return std::string(pieza);
    return std::nullopt;
}

// Answers true at the first character that is neither a hexadecimal digit nor a hyphen. Length and
// hyphen positions are not looked at, and an empty text gives false.
bool guid_invalido(std::string_view texto) {
    for (const char c : texto)
        if (!(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return true;
    return false;
}

// ---- Arguments ------------------------------------------------------------

namespace {

const nlohmann::json* miembro(const nlohmann::json& argumentos, std::string_view clave) {
    if (!argumentos.is_object()) return nullptr;
    const auto it = argumentos.find(clave);
    return it == argumentos.end() ? nullptr : &*it;
}

}  // namespace

// Converts nothing: the number 5 is not taken as "5", and a wrong type reads the same as a missing
// member.
std::optional<std::string> texto_argumento(const nlohmann::json& argumentos, std::string_view clave) {
    const auto* v = miembro(argumentos, clave);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> booleano_argumento(const nlohmann::json& argumentos, std::string_view clave) {
    const auto* v = miembro(argumentos, clave);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// A missing `activar`, or one that is not a JSON boolean, such as 1 or "true", means off.
bool leer_activar(const nlohmann::json& argumentos) { return booleano_argumento(argumentos, "activar").value_or(false); }

// `programas` wins when it is a list, even if `programa` is there too; when it is not a list it is
// ignored and `programa` is tried. One empty or non-text element refuses the whole list. Repeated
// names are kept.
lib::Resultado<std::vector<std::string>> nombres_de_programas(const nlohmann::json& argumentos) {
    if (const auto* lista = miembro(argumentos, "programas"); lista && lista->is_array()) {
        constexpr const char* kMal = "`programas` tiene que ser una lista de 1 a 20 nombres";
        if (lista->empty() || lista->size() > 20) return lib::falla(kMal);
        std::vector<std::string> nombres;
        for (const auto& e : *lista) {
            if (!e.is_string()) return lib::falla(kMal);
            std::string n = recortado(e.get_ref<const std::string&>());
            if (n.empty()) return lib::falla(kMal);
            nombres.push_back(std::move(n));
        }
        return nombres;
    }
    if (const auto uno = texto_argumento(argumentos, "programa")) {
        std::string n = recortado(*uno);
        if (!n.empty()) return std::vector<std::string>{std::move(n)};
    }
    return lib::falla("falta `programa` (o `programas`)");
}

// Reads the record that inverso_inicio writes for several programs. An entry without its name or
// its state is skipped, since guessing either could switch the wrong program; `origen` may be
// missing and then reads as "".
std::vector<CambioInicio> leer_cambios(const nlohmann::json& argumentos) {
    std::vector<CambioInicio> cambios;
    const auto* lista = miembro(argumentos, "cambios");
    if (!lista || !lista->is_array()) return cambios;
    for (const auto& e : *lista) {
        const auto programa = texto_argumento(e, "programa");
        const auto activar = booleano_argumento(e, "activar");
        if (programa && activar) cambios.push_back({*programa, *activar, texto_argumento(e, "origen").value_or("")});
    }
    return cambios;
}

// Leaves `origen` at its default: these names come from a request, which does not say where the
// program is registered.
std::vector<CambioInicio> con_estado(const std::vector<std::string>& nombres, bool activar) {
    std::vector<CambioInicio> cambios;
    for (const auto& n : nombres) cambios.push_back({n, activar});
    return cambios;
}

std::vector<std::string> solo_nombres(const std::vector<CambioInicio>& cambios) {
    std::vector<std::string> nombres;
    for (const auto& c : cambios) nombres.push_back(c.programa);
    return nombres;
}

std::vector<std::int64_t> leer_valores_raton(const nlohmann::json& argumentos) {
    std::vector<std::int64_t> valores;
    const auto* lista = miembro(argumentos, "valores");
    if (!lista || !lista->is_array()) return valores;
    for (const auto& e : *lista) {
        // Tested first because the signed test is true for unsigned numbers as well. One above the
        // int64 maximum is dropped, which leaves the list short for raton_valores to refuse.
        if (e.is_number_unsigned()) {
            const auto u = e.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                valores.push_back(static_cast<std::int64_t>(u));
        } else if (e.is_number_integer()) {
            valores.push_back(e.get<std::int64_t>());
        }
    }
    return valores;
}

namespace {

// A piece that is not a number ends the list for good.
std::optional<std::int64_t> fin_de_enteros(std::string_view& resto) {
    // An empty view with a null pointer is the end mark that siguiente_entero tests on entry, so a
    // loop over it stops here and does not try the remaining pieces.
    resto = std::string_view{};
    return std::nullopt;
}

}  // namespace

// Takes one number off the front of a comma-separated list: "6, 10,1" gives 6, 10 and 1, then
// nothing. White space around a piece is allowed; text after the digits ends the list.
std::optional<std::int64_t> siguiente_entero(std::string_view& resto) {
    if (resto.data() == nullptr) return std::nullopt;  // the end was reached before
    const auto coma = resto.find(',');
    std::string_view pieza = lib::utf8::recortar(resto.substr(0, coma));
    // Past the last piece the view points nowhere, so that a text ending in a
    // comma still gives its empty last piece, and then ends.
    resto = coma == std::string_view::npos ? std::string_view{} : resto.substr(coma + 1);
    bool negativo = false;
    if (pieza.starts_with('+') || pieza.starts_with('-')) {
        negativo = pieza.front() == '-';
        pieza.remove_prefix(1);
    }
    // At most one sign has been removed, so "--5", "+" and an empty piece between two commas all
    // stop here.
    if (pieza.empty() || pieza.front() < '0' || pieza.front() > '9') return fin_de_enteros(resto);
    std::uint64_t magnitud = 0;
    const auto [fin, ec] = std::from_chars(pieza.data(), pieza.data() + pieza.size(), magnitud);
    if (ec != std::errc{} || fin != pieza.data() + pieza.size()) return fin_de_enteros(resto);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negativo) {
        // The negative side reaches one further than the positive: 9223372036854775808 fits only
        // with a minus sign. It is returned as a constant, because it cannot be held as a positive
        // int64 and then negated.
        if (magnitud > kMax + 1) return fin_de_enteros(resto);
        return magnitud == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitud);
    }
    if (magnitud > kMax) return fin_de_enteros(resto);
    return static_cast<std::int64_t>(magnitud);
}

// ---- Undo records and sentences -------------------------------------------

InversoPc inverso_inicio(const std::vector<CambioInicio>& anteriores) {
    const auto uno = [](const CambioInicio& c) {
        nlohmann::json j = {{"programa", c.programa}, {"activar", c.activar}};
        if (!c.origen.empty()) j["origen"] = c.origen;
        return j;
    };
    if (anteriores.size() == 1) return {"inicio", uno(anteriores[0])};
    auto cambios = nlohmann::json::array();
    for (const auto& c : anteriores) cambios.push_back(uno(c));
    return {"inicio_lista", {{"cambios", std::move(cambios)}}};
}

InversoPc inverso_raton(std::int64_t a, std::int64_t b, std::int64_t c) {
    return {"raton_valores", {{"valores", {a, b, c}}}};
}

// JSON has no way to write infinity or NaN, so such a value becomes null, which micro_volumen
// later refuses as not being a number.
InversoPc inverso_micro(double porcentaje) {
    return {"micro_volumen", {{"porcentaje", std::isfinite(porcentaje) ? nlohmann::json(porcentaje) : nullptr}}};
}

// The last name is joined with "y" and the others with commas: three names give «A», «B» y «C»,
// one gives «A», and an empty list gives an empty text.
std::string lista_con_y(const std::vector<std::string>& nombres) {
    std::string t;
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        if (i > 0) t += i + 1 == nombres.size() ? " y " : ", ";
        t += "«" + nombres[i] + "»";
    }
    return t;
}

// The tool's own text is deliberately unused: the user gets one fixed sentence that covers both
// likely causes.
std::string error_micro(std::string_view) { return "Windows no tiene un micro por defecto o no dejó cambiar su volumen"; }

std::string error_prioridad(std::string_view) { return "OBS no está abierto"; }

// Windows counts a minimized window as visible, so that state needs its own test; windows without
// a title are left out as well.
bool ventana_visible(const plataforma::Ventana& ventana) {
    return ventana.visible && !ventana.minimizada && !ventana.titulo.empty();
}

}  // namespace agente::pc
