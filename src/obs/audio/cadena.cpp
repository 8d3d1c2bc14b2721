/*
 * Puts a chain of audio filters on a microphone input in OBS, checks that they are there, and
 * writes a signed receipt from which they can be removed later. preparar_micro drives it: it reads
 * the input, creates the profile's filters one at a time, reads them back and saves a CadenaMicro.
 * The other functions read receipts, list them by number and rename the receipt of a removed
 * chain. Removal works from the receipt's filtrosCreados.
 */
#include "obs/audio/cadena.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "obs/audio/filtros.hpp"
#include "obs/leer.hpp"
#include "obs/nombres.hpp"
#include "obs/tipos_en_palabras.hpp"
#include "obs/vigia.hpp"
#include "plataforma/datos.hpp"

namespace obs::audio {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

lib::Falla<ErrorObs> rechazo(std::string texto) { return error_obs(TipoErrorObs::Rechazada, std::move(texto)); }

std::string unir(const std::vector<std::string>& partes, std::string_view separador) {
    std::string out;
    for (const auto& p : partes) {
        if (!out.empty()) out += separador;
        out += p;
    }
    return out;
}

// A receipt is a few hundred bytes; anything far larger is not one.
constexpr std::size_t TOPE_CADENA = 1u << 20;

constexpr std::string_view INICIO = "micro-";
constexpr std::string_view FIN = ".json";
// Goes after FIN, so a renamed receipt no longer ends in ".json" and both leer_cadenas and
// es_nombre_de_cadena pass over it.
constexpr std::string_view QUITADA = ".quitada";

// A filter kind without its version: noise_suppress_filter and
// noise_suppress_filter_v2 do the same job.
std::string_view familia(std::string_view tipo) {
    // Only digits after the last "_v" count as a version: noise_suppress_filter_v2 becomes
    // noise_suppress_filter, while a kind ending in a bare "_v", or in "_v" and letters, comes
    // back whole. The result is a view into tipo and must not outlive that text.
    const auto v = tipo.rfind("_v");
    if (v == std::string_view::npos || v + 2 == tipo.size()) return tipo;
    for (char c : tipo.substr(v + 2))
        if (c < '0' || c > '9') return tipo;
    return tipo.substr(0, v);
}

}  // namespace

// preparar_micro creates the filters in the order of this vector. The limiter stays last, where it
// catches peaks raised by the compressor's output gain.
std::vector<FiltroMicro> filtros_de_perfil(PerfilMicro perfil) {
    const FiltroMicro supresion{"Supresión de ruido", "noise_suppress_filter_v2", Json{{"method", "rnnoise"}}};
    // The gate opens at -26 dB and closes below -32 dB; the 6 dB between them keep a voice that
    // hovers near one level from switching it on and off.
    const FiltroMicro puerta{"Puerta de ruido", "noise_gate_filter",
                             Json{{"open_threshold", -26.0},
                                  {"close_threshold", -32.0},
                                  {"attack_time", 25},
                                  {"hold_time", 200},
                                  {"release_time", 150}}};
    const FiltroMicro limitador{"Limitador", "limiter_filter", Json{{"threshold", -3.0}, {"release_time", 60}}};
    switch (perfil) {
        case PerfilMicro::Limpio:
            return {supresion, limitador};
        case PerfilMicro::Equilibrado:
            // The compressor acts on what passes its threshold: at ratio 4 a -10 dB input is 8 dB
            // above -18, leaves 2 dB above it at -16, and the output gain brings it to -12 dB.
            return {supresion, puerta,
                    {"Compresor", "compressor_filter",
                     Json{{"ratio", 4.0}, {"threshold", -18.0}, {"attack_time", 6}, {"release_time", 60},
                          {"output_gain", 4.0}}},
                    limitador};
        case PerfilMicro::Radio:
            return {supresion, puerta,
                    {"Compresor", "compressor_filter",
                     Json{{"ratio", 6.0}, {"threshold", -22.0}, {"attack_time", 4}, {"release_time", 50},
                          {"output_gain", 4.0}}},
                    limitador};
    }
    return {};
}

std::vector<std::string> textos_de_lista(const Json& lista) {
    std::vector<std::string> out;
    if (!lista.is_array()) return out;
    for (const auto& x : lista)
        if (x.is_string()) out.push_back(x.get<std::string>());
    return out;
}

// Goes on after a failed removal, so one filter that will not go does not keep the others in
// place. Each failure comes back as "name: message"; an empty result means OBS accepted every
// removal. The arguments are taken by value because the coroutine needs them across its awaits.
QCoro::Task<std::vector<std::string>> quitar_filtros(Canal& canal, std::string entrada,
                                                     std::vector<std::string> nombres) {
    std::vector<std::string> fallos;
    for (const auto& nombre : nombres) {
        Pedido quitar = pedido("RemoveSourceFilter", {{"sourceName", entrada}, {"filterName", nombre}});
        auto r = co_await canal.una(std::move(quitar));
        if (!r.ok()) fallos.push_back(nombre + ": " + r.error().mensaje);
    }
    co_return fallos;
}

// Removes just the names in filtrosCreados, so the streamer's own filters stay.
QCoro::Task<std::vector<std::string>> quitar_cadena(Canal& canal, CadenaMicro cadena) {
    co_return co_await quitar_filtros(canal, std::move(cadena.entrada), std::move(cadena.filtrosCreados));
}

// Refusals that need only reads come before the first filter is created, so they leave OBS
// untouched. After that, each failing exit first runs quitar_filtros on what was created and words
// its message by whether anything stayed. n goes into the receipt's file name, and apilar skips
// the check for the streamer's own filters of the same kind.
QCoro::Task<ResultadoObs<CadenaMicro>> preparar_micro(Canal& canal, std::optional<std::string> entrada,
                                                      PerfilMicro perfil, fs::path carpeta, std::uint64_t n,
                                                      bool apilar) {
    if (!entrada) {
        auto micro = co_await vigia::buscar_micro(canal);
        if (!micro.ok())
            co_return rechazo("No encuentro ningún micro en OBS. Añade tu micrófono como fuente de audio y vuelve a "
                              "pedirlo.");
        entrada = std::move(micro).valor();
    }
    CadenaMicro cadena;
    cadena.entrada = *entrada;
    cadena.perfil = perfil;

    // The input's filters and the kinds this OBS offers are independent reads.
    Pedido lista = pedido("GetSourceFilterList", {{"sourceName", cadena.entrada}});
    // The positions matter below: the first answer is the input's filter list, the second the
    // kinds.
    std::vector<Pedido> lecturas = {std::move(lista), pedido("GetSourceFilterKindList")};
    // The task held by name: GCC keeps a temporary awaited in place alive
    // past the statement, and destroys its finished frame too late.
    auto lectura = lote_por_pedido(canal, std::move(lecturas));
    auto leidas = co_await std::move(lectura);
    if (!leidas[0].ok())
        co_return rechazo("En OBS no hay ninguna fuente que se llame «" + cadena.entrada + "»");
    std::vector<std::string> en_entrada = leer_filtros(*leidas[0]);

    std::vector<std::string> nuestros;
    for (const auto& f : en_entrada)
        if (f.starts_with(PREFIJO)) nuestros.push_back(f);
    if (!nuestros.empty())
        co_return rechazo("«" + cadena.entrada + "» ya tiene la cadena de david (" + unir(nuestros, ", ") +
                          "). Para cambiarla, quita antes esa (o ajusta sus filtros) en vez de poner otra encima");

    // A filter of the streamer's own of a kind the chain puts on would process
    // the voice twice: said, and put on only when they confirm.
    if (!apilar) {
        std::vector<std::string> repetidos;
        for (const auto& f : leer::lista(*leidas[0], "filters")) {
            const auto nombre = leer::texto(f, "filterName");
            const auto tipo = leer::texto(f, "filterKind");
            if (!nombre || !tipo || nombre->starts_with(PREFIJO)) continue;
            for (const auto& nuestro : filtros_de_perfil(perfil)) {
                // Versions are ignored here, so the streamer's noise_suppress_filter clashes with
                // the chain's noise_suppress_filter_v2.
                if (familia(nuestro.tipo) != familia(*tipo)) continue;
                std::string que = nuestro.nombre;  // the profile's names start with an ASCII capital
                if (!que.empty() && que[0] >= 'A' && que[0] <= 'Z') que[0] = static_cast<char>(que[0] - 'A' + 'a');
                repetidos.push_back("«" + *nombre + "» (" + que + ")");
                break;
            }
        }
        if (!repetidos.empty())
            co_return rechazo("«" + cadena.entrada + "» ya tiene " +
                              (repetidos.size() == 1 ? "un filtro" : std::to_string(repetidos.size()) + " filtros") +
                              " del mismo tipo que la cadena: " + unir(repetidos, ", ") +
                              ". Poner la cadena encima procesaría tu voz dos veces. Si aun así quieres ponerla, "
                              "confírmalo y david lo hace.");
    }

    // An OBS that cannot list its kinds (obs-websocket 5.1) gets every filter tried.
    std::vector<std::string> tipos;
    if (leidas[1].ok())
        if (const Json* l = leidas[1]->is_object() && leidas[1]->contains("sourceFilterKinds")
                                ? &(*leidas[1])["sourceFilterKinds"]
                                : nullptr)
            tipos = textos_de_lista(*l);

    for (const auto& filtro : filtros_de_perfil(perfil)) {
        // An empty tipos means the kinds are not known, so nothing is skipped. With a list, a
        // missing kind leaves a note in omitidos and the chain goes on without that filter.
        if (!tipos.empty() && std::find(tipos.begin(), tipos.end(), filtro.tipo) == tipos.end()) {
            cadena.omitidos.push_back(obs::falta_en_este_obs(filtro.nombre, filtro.tipo));
            continue;
        }
        // The free name is sought against en_entrada, which grows with each filter created below,
        // so names from this same run count as taken.
        const std::string nombre = obs::nombre_libre(std::string(PREFIJO) + filtro.nombre, en_entrada);
        Pedido crear = pedido("CreateSourceFilter", {{"sourceName", cadena.entrada},
                                                     {"filterName", nombre},
                                                     {"filterKind", filtro.tipo},
                                                     {"filterSettings", filtro.ajustes}});
        auto creado = co_await canal.una(std::move(crear));
        if (!creado.ok()) {
            auto quedan = co_await quitar_filtros(canal, cadena.entrada, cadena.filtrosCreados);
            if (quedan.empty())
                co_return rechazo("No se pudo preparar el micro y se quitó lo que ya se había puesto: " +
                                  creado.error().mensaje);
            // Saying it was all removed would be false: name what stayed.
            co_return rechazo("No se pudo preparar el micro: " + creado.error().mensaje +
                              ". Tampoco se pudo quitar todo lo que ya se había puesto; en «" + cadena.entrada +
                              "» sigue: " + unir(quedan, "; ") + ". Quítalo a mano en sus filtros de OBS");
        }
        en_entrada.push_back(nombre);
        cadena.filtrosCreados.push_back(nombre);
    }

    // What OBS accepted is compared with a fresh reading of the input's filters. The result only
    // sets verificado; a filter that does not show up does not undo the chain.
    auto despues = co_await filtros_de_fuente(canal, cadena.entrada);
    if (despues.ok()) {
        cadena.verificado = std::all_of(cadena.filtrosCreados.begin(), cadena.filtrosCreados.end(), [&](const auto& f) {
            return std::find(despues->begin(), despues->end(), f) != despues->end();
        });
    } else {
        // With no reading there is no proof, so verificado is true only when no filter was
        // created.
        cadena.verificado = cadena.filtrosCreados.empty();
    }

    // The receipt is the only way to take these filters off again, so a chain
    // whose receipt cannot be written does not stay in OBS either.
    const std::string base = std::string(INICIO) + std::to_string(n);
    // The receipt holds its own file name, so a name is needed before the text can be made; it
    // stays a guess until the write below settles it.
    cadena.archivo = lib::nombre_libre(carpeta, base, FIN).filename().string();
    auto escrito = obs::respaldo::escribir_nuevo_firmado(carpeta, base, FIN, cadena_a_texto(cadena));
    if (!escrito.ok()) {
        auto quedan = co_await quitar_filtros(canal, cadena.entrada, cadena.filtrosCreados);
        if (quedan.empty())
            co_return error_obs(TipoErrorObs::Protocolo,
                                "No se pudo guardar con qué quitar los filtros (" + escrito.error() +
                                    "), así que los he vuelto a quitar: el micro queda como estaba");
        co_return error_obs(TipoErrorObs::Protocolo,
                            "No se pudo guardar con qué quitar los filtros (" + escrito.error() +
                                ") y al quitarlos otra vez algunos se quedaron; en «" + cadena.entrada +
                                "» sigue: " + unir(quedan, "; ") + ". Quítalo a mano en sus filtros de OBS");
    }
    // Another writer took the guessed name first: the file holds its real one.
    if (const std::string real = escrito->filename().string(); real != cadena.archivo) {
        // The receipt is written again with the corrected name. The outcome of this second write
        // is not looked at; leer_cadenas takes archivo from the directory entry anyway.
        cadena.archivo = real;
        (void)obs::respaldo::escribir_firmado(*escrito, cadena_a_texto(cadena));
    }
    co_return cadena;
}

lib::Resultado<fs::path> carpeta_audio() { return plataforma::preparar_datos("audio"); }

std::string cadena_a_texto(const CadenaMicro& cadena) { return json::bonito(json::a_ordenado(cadena)); }
nlohmann::ordered_json cadena_en_json(const CadenaMicro& cadena) { return json::a_ordenado(cadena); }

lib::Resultado<CadenaMicro> leer_cadena(const fs::path& ruta) {
    auto texto = lib::leer_archivo(ruta, TOPE_CADENA);
    if (!texto.ok()) return lib::falla(texto.error());
    return json::leer<CadenaMicro>(*texto);
}

lib::Resultado<CadenaMicro, obs::respaldo::FalloFirmado> leer_cadena(const fs::path& ruta,
                                                                     const std::optional<std::string>& confirmado) {
    auto texto = obs::respaldo::leer_firmado(ruta, confirmado, TOPE_CADENA);
    if (!texto.ok()) return lib::falla(texto.error());
    auto cadena = json::leer<CadenaMicro>(*texto);
    if (!cadena.ok()) return lib::falla(obs::respaldo::FalloFirmado{cadena.error(), false});
    return std::move(cadena).valor();
}

// Only ASCII letters, digits, '-' and '.' get through, so the name cannot hold a path separator or
// a space: "micro-1700-2.json" passes, "micro-a/b.json" and "micro-1700.json.quitada" do not.
bool es_nombre_de_cadena(std::string_view archivo) {
    if (!archivo.starts_with(INICIO) || !archivo.ends_with(FIN)) return false;
    return std::all_of(archivo.begin(), archivo.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// Gives the pair that leer_cadenas sorts by: "micro-1700.json" is {1700, 0}, "micro-1700-2.json"
// is {1700, 2}, and a name without a readable number, or with one too big for 64 bits, is {0, 0}.
std::pair<std::uint64_t, std::uint64_t> numero_de_cadena(std::string_view archivo) {
    while (archivo.starts_with(INICIO)) archivo.remove_prefix(INICIO.size());
    while (archivo.ends_with(FIN)) archivo.remove_suffix(FIN.size());
    auto decimal = [](std::string_view t) -> std::optional<std::uint64_t> {
        if (t.starts_with('+')) t.remove_prefix(1);
        if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        std::uint64_t v = 0;
        auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
        return v;
    };
    if (auto n = decimal(archivo)) return {*n, 0};
    // micro-<n>-<k>.json: a second chain of the same second.
    if (const auto guion = archivo.rfind('-'); guion != std::string_view::npos) {
        auto n = decimal(archivo.substr(0, guion));
        auto k = decimal(archivo.substr(guion + 1));
        if (n && k) return {*n, *k};
    }
    return {0, 0};
}

// A folder that cannot be opened gives an empty list, and a file that cannot be read or parsed is
// left out without stopping the rest.
std::vector<CadenaMicro> leer_cadenas(const fs::path& carpeta) {
    std::vector<CadenaMicro> cadenas;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> numeros;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return cadenas;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string nombre = it->path().filename().string();
        if (!lib::utf8::valido(nombre) || !nombre.starts_with(INICIO) || !nombre.ends_with(FIN)) continue;
        auto c = leer_cadena(it->path());
        if (!c.ok()) continue;
        // The name on disk replaces the one inside the receipt, which may differ after a rename.
        c->archivo = nombre;
        cadenas.push_back(std::move(c).valor());
    }
    // Positions are sorted instead of the chains, because numeros runs parallel to cadenas and
    // moving the chains would break the match. The highest pair goes first: {1700, 2}, {1700, 0},
    // {1600, 0}. Equal pairs keep the order in which the folder gave them.
    std::vector<std::size_t> orden(cadenas.size());
    for (std::size_t i = 0; i < orden.size(); ++i) {
        orden[i] = i;
        numeros.push_back(numero_de_cadena(cadenas[i].archivo));
    }
    std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return numeros[a] > numeros[b]; });
    std::vector<CadenaMicro> ordenadas;
    for (auto i : orden) ordenadas.push_back(std::move(cadenas[i]));
    return ordenadas;
}

// Renames the receipt instead of deleting it: "micro-1700.json" becomes "micro-1700.json.quitada".
// The target is looked up with symlink_status, so even a dangling link there counts as taken.
lib::Resultado<void> marcar_quitada(const fs::path& carpeta, const std::string& archivo) {
    const fs::path desde = carpeta / archivo;
    const fs::path hacia = carpeta / (archivo + std::string(QUITADA));
    std::error_code ec;
    // A removed chain's record is never overwritten by another.
    if (fs::exists(fs::symlink_status(hacia, ec))) return lib::falla("Ya existe «" + hacia.filename().string() + "»");
    fs::rename(desde, hacia, ec);
    if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    return {};
}

}  // namespace obs::audio
