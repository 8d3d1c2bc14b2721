#include "obs/comandos.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <charconv>
#include <memory>

#include "guardas/procesos.hpp"
#include "lib/pool.hpp"
#include "lib/redactor.hpp"
#include "obs/chequeo.hpp"
#include "obs/conexion_guardada.hpp"
#include "obs/estado.hpp"
#include "obs/lectura.hpp"
#include "obs/peticion.hpp"
#include "obs/vivo.hpp"

namespace obs::comandos {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* MODO_SEGURO =
    "OBS está abierto pero su servidor WebSocket no contesta. Si al abrirlo te preguntó por el «modo seguro», "
    "ciérralo y ábrelo eligiendo «modo normal»: en modo seguro el WebSocket va apagado. Si no, actívalo en "
    "Herramientas → Configuración del servidor WebSocket.";

// An attempt that connected after a newer connect or a disconnect began: it
// is closed and the page, which moved on, drops this answer anyway.
constexpr const char* SUSTITUIDO = "Se dejó este intento de conexión: llegó otro más reciente.";

// Answers go out through the command table's JSON; our records keep their
// member order up to here.
json respuesta(const ordered_json& valor) { return json(valor); }

lib::Respuesta sin_conexion() { return lib::rechazo(std::string(textos::NO_CONECTADO)); }

std::shared_ptr<EstadoObs> estado_de(const lib::Llamada& l) { return l.estados ? l.estados->de<EstadoObs>() : nullptr; }

const char* tipo_para_el_frente(TipoErrorObs t) {
    switch (t) {
        case TipoErrorObs::NoEscucha: return "no_escucha";
        case TipoErrorObs::Clave: return "clave";
        case TipoErrorObs::Tiempo: return "tiempo";
        default: return "otro";
    }
}

ordered_json estado_respuesta(bool conectado, const std::string& version, const std::string& programa,
                              const std::string& url) {
    // The page shows the address: a password typed into it stays hidden there too.
    return {{"conectado", conectado}, {"versionObs", version}, {"programa", programa},
            {"url", lib::direccion_para_mostrar(url)}};
}

bool igual_sin_mayusculas(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return baja(x) == baja(y);
    });
}

// Runs a read on the shared connection under its lock; the lock is released
// before the caller renders the answer.
template <class T, class Lectura>
QCoro::Task<std::optional<ResultadoObs<T>>> con_la_conexion(std::shared_ptr<EstadoObs> estado, Lectura leer) {
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return std::nullopt;
    co_return co_await leer(**conexion);
}

// The read commands' one path: no state or no connection answers the
// not-connected text, OBS's refusal its own text, and a read that worked its
// rendered answer. The connection lock is released before rendering.
template <class T, class Lectura, class Escribir>
QCoro::Task<lib::Respuesta> leer_de_obs(lib::Llamada llamada, Lectura leer, Escribir escribir) {
    auto estado = estado_de(llamada);
    if (!estado) co_return sin_conexion();
    auto r = co_await con_la_conexion<T>(std::move(estado), std::move(leer));
    if (!r) co_return sin_conexion();
    if (!*r) co_return lib::rechazo(r->error().mensaje);
    co_return escribir(std::move(**r));
}

}  // namespace

Destino destino_de_conexion(std::optional<std::string> url, std::optional<std::string> contrasena,
                            const std::function<std::optional<AjustesServidorObs>()>& leer_config) {
    Destino d{url.value_or(URL_POR_DEFECTO), std::move(contrasena)};
    if (d.contrasena && d.contrasena->empty()) d.contrasena.reset();
    // With nothing typed, OBS's own settings say where its server listens.
    if (!d.contrasena && d.url == URL_POR_DEFECTO) {
        if (auto ajustes = leer_config()) {
            d.url = "ws://127.0.0.1:" + std::to_string(ajustes->puerto);
            d.contrasena = ajustes->contrasena;
        }
    }
    return d;
}

namespace {

// The port of a "ws://host:port/…" address; none when it names none.
std::optional<std::uint16_t> puerto_de(const std::string& url) {
    auto inicio = url.find("://");
    inicio = inicio == std::string::npos ? 0 : inicio + 3;
    const auto fin = url.find('/', inicio);
    const std::string anfitrion = url.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
    const auto dos_puntos = anfitrion.rfind(':');
    if (dos_puntos == std::string::npos || anfitrion.find(']', dos_puntos) != std::string::npos) return std::nullopt;
    unsigned valor = 0;
    const auto* a = anfitrion.data() + dos_puntos + 1;
    const auto* b = anfitrion.data() + anfitrion.size();
    auto [resto, err] = std::from_chars(a, b, valor);
    if (err != std::errc() || resto != b || a == b || valor > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(valor);
}

}  // namespace

namespace {

bool en_este_pc(const std::string& url) {
    return url.find("://127.0.0.1") != std::string::npos || url.find("://localhost") != std::string::npos ||
           url.find("://[::1]") != std::string::npos;
}

}  // namespace

std::vector<Destino> direcciones_de_su_obs(const std::string& url, const std::optional<UltimaConexion>& ultima,
                                           const std::optional<Destino>& guardada,
                                           const std::optional<AjustesServidorObs>& ajustes) {
    std::vector<Destino> v;
    const auto anadir = [&](Destino d) {
        if (d.url == url || !en_este_pc(d.url)) return;
        if (std::any_of(v.begin(), v.end(), [&](const Destino& x) { return x.url == d.url; })) return;
        v.push_back(std::move(d));
    };
    if (ultima) anadir({ultima->url, ultima->contrasena});
    if (guardada) anadir(*guardada);
    if (ajustes && puerto_de(url) != ajustes->puerto)
        anadir({"ws://127.0.0.1:" + std::to_string(ajustes->puerto), ajustes->contrasena});
    return v;
}

std::optional<std::string> mensaje_obs_abierto_sin_respuesta(const std::string& url,
                                                             const std::optional<AjustesServidorObs>& ajustes,
                                                             const std::optional<std::string>& contesta) {
    // Only OBS's own settings file says which port its server is meant to be
    // on: there, silence means the server is off (safe mode). An address
    // without a port goes to 80, never to OBS.
    if (ajustes && puerto_de(url) == ajustes->puerto) return std::string(MODO_SEGURO);
    if (!contesta) return std::nullopt;
    // The reply may be on screen while the streamer is live: the address as
    // typed, its password hidden.
    return "OBS está abierto, pero en " + lib::direccion_para_mostrar(url) +
           " no contesta nadie: esa dirección no es la de su servidor WebSocket. " + "OBS contesta en " +
           lib::direccion_para_mostrar(*contesta) + ": prueba con esa dirección.";
}

bool obs_en_marcha(const std::vector<std::string>& procesos) {
    return std::any_of(procesos.begin(), procesos.end(), [](const std::string& n) {
        return igual_sin_mayusculas(n, "obs64.exe") || igual_sin_mayusculas(n, "obs32.exe") || igual_sin_mayusculas(n, "obs");
    });
}

QCoro::Task<lib::Respuesta> obs_conectar(lib::Llamada llamada) {
    auto estado = estado_de(llamada);
    if (!estado) co_return sin_conexion();

    const auto url_escrita = llamada.texto_opcional("url");
    auto contrasena_escrita = llamada.texto_opcional("contrasena");
    if (contrasena_escrita && contrasena_escrita->empty()) contrasena_escrita.reset();
    const bool escritos = url_escrita.has_value() || contrasena_escrita.has_value();
    // With nothing typed, the settings the streamer typed last time that
    // worked come first; without them, OBS's own.
    std::optional<ConexionGuardada> guardada = contrasena_escrita ? std::nullopt : leer_conexion_guardada();
    auto [url, contrasena] = guardada && !escritos
                                 ? Destino{guardada->url, guardada->contrasena}
                                 : destino_de_conexion(url_escrita, contrasena_escrita, &cliente::leer_config_obs);
    // An address typed with the password box left empty: the password that
    // worked last for that same address, kept or from this session, is
    // what the streamer means.
    if (url_escrita && !contrasena_escrita && !contrasena) {
        if (guardada && guardada->url == url) {
            contrasena = guardada->contrasena;
        } else {
            auto ultima = co_await estado->ultima_conexion->tomar();
            if (ultima->has_value() && (*ultima)->url == url) contrasena = (*ultima)->contrasena;
        }
    }

    // From here on the password is ours to keep out of every log and of what
    // the model reads, whether it turns out right or not.
    if (contrasena) lib::recordar_secreto(*contrasena);

    const std::uint64_t turno = ++estado->turno_conexion;
    // The stored connection keeps serving other commands meanwhile.
    auto intento = co_await cliente::conectar(url, contrasena, estado->reloj);
    if (!intento) {
        const ErrorObs& e = intento.error();
        // A client's error may name the address it tried: said with its
        // password hidden.
        std::string mensaje = e.mensaje;
        if (const std::string mostrada = lib::direccion_para_mostrar(url); mostrada != url)
            for (auto i = mensaje.find(url); i != std::string::npos; i = mensaje.find(url, i + mostrada.size()))
                mensaje.replace(i, url.size(), mostrada);
        if (e.tipo == TipoErrorObs::NoEscucha && url.find("127.0.0.1") != std::string::npos) {
            auto lista = estado->lista_procesos ? estado->lista_procesos : &guardas::lista_procesos;
            const auto procesos = co_await lib::en_pool(lista);
            if (obs_en_marcha(procesos)) {
                // A process named obs may be anyone's: the streamer's own OBS
                // is open only where an address it is known by answers now.
                const auto ajustes = cliente::leer_config_obs();
                std::optional<UltimaConexion> ultima;
                {
                    auto u = co_await estado->ultima_conexion->tomar();
                    ultima = *u;
                }
                std::optional<Destino> conocida;
                if (guardada) conocida = Destino{guardada->url, guardada->contrasena};
                std::optional<std::string> contesta;
                for (const auto& d : direcciones_de_su_obs(url, ultima, conocida, ajustes)) {
                    auto prueba = co_await cliente::conectar(d.url, d.contrasena, estado->reloj);
                    // A server that asks for another password is OBS all the same.
                    if (prueba || prueba.error().tipo == TipoErrorObs::Clave) {
                        if (prueba) cliente::cerrar(std::move(prueba).valor());
                        contesta = d.url;
                        break;
                    }
                }
                if (auto m = mensaje_obs_abierto_sin_respuesta(url, ajustes, contesta)) mensaje = std::move(*m);
            }
        }
        co_return lib::falla(json{{"tipo", tipo_para_el_frente(e.tipo)}, {"mensaje", mensaje}});
    }
    ClienteObs nuevo = std::move(intento).valor();

    std::string programa;
    if (auto v = co_await protocolo::peticion(nuevo, "GetVersion"); v && v->is_object()) {
        if (auto p = v->find("obsVersion"); p != v->end() && p->is_string()) programa = p->get<std::string>();
    }
    const std::string version = nuevo.version;

    {
        auto conexion = co_await estado->conexion->tomar();
        if (turno != estado->turno_conexion) {
            // A newer connect or a disconnect came meanwhile: theirs stands.
            conexion.soltar();
            cliente::cerrar(std::move(nuevo));
            co_return lib::falla(json{{"tipo", "otro"}, {"mensaje", SUSTITUIDO}});
        }
        // The one it replaces is dropped without a close frame.
        *conexion = std::move(nuevo);
        // However many passwords are tried after it, this one stays hidden
        // while the connection lives.
        cliente::ocultar_contrasena_en_uso(contrasena);
    }
    {
        auto ultima = co_await estado->ultima_conexion->tomar();
        *ultima = UltimaConexion{url, contrasena};
    }
    // Kept for the next start: a connection that did not need them is found
    // again from OBS's own settings, so only what was typed is kept. A file
    // that cannot be written only costs typing them again.
    if (escritos) (void)guardar_conexion({url, contrasena});
    co_return respuesta(estado_respuesta(true, version, programa, url));
}

QCoro::Task<lib::Respuesta> obs_estado(lib::Llamada llamada) {
    auto estado = estado_de(llamada);
    if (!estado) co_return respuesta(estado_respuesta(false, "", "", URL_POR_DEFECTO));
    auto conexion = co_await estado->conexion->tomar();
    const bool conectado = conexion->has_value();
    const std::string version = conectado ? (*conexion)->version : std::string();
    conexion.soltar();
    co_return respuesta(estado_respuesta(conectado, version, "", URL_POR_DEFECTO));
}

QCoro::Task<lib::Respuesta> obs_enlace(lib::Llamada llamada) {
    auto enlace = [](const char* como, const std::string& motivo) {
        return respuesta(ordered_json{{"enlace", como}, {"motivo", motivo}});
    };
    auto estado = estado_de(llamada);
    if (!estado) co_return enlace("ninguno", "");
    // Only a look: a command that holds the connection (a long restore) is
    // not waited for; it will hit a dead link itself and say so.
    auto conexion = estado->conexion->intentar();
    if (!conexion) co_return enlace("en_uso", "");
    if (!(*conexion)->has_value()) co_return enlace("ninguno", "");
    if (auto fin = (**conexion)->cerrada()) co_return enlace("cerrado", fin->mensaje);
    co_return enlace("abierto", "");
}

QCoro::Task<lib::Respuesta> obs_vivo(lib::Llamada llamada) {
    auto vivo = llamada.estados ? llamada.estados->de<vivo::EstadoVivo>() : nullptr;
    co_return respuesta(vivo::en_json(co_await vivo::leer(estado_de(llamada), std::move(vivo))));
}

QCoro::Task<lib::Respuesta> obs_desconectar(lib::Llamada llamada) {
    auto estado = estado_de(llamada);
    if (!estado) co_return json(nullptr);
    ++estado->turno_conexion;
    auto conexion = co_await estado->conexion->tomar();
    if (conexion->has_value()) {
        ClienteObs viejo = std::move(**conexion);
        conexion->reset();
        cliente::cerrar(std::move(viejo));
    }
    co_return json(nullptr);
}

QCoro::Task<lib::Respuesta> obs_version(lib::Llamada llamada) {
    return leer_de_obs<json>(
        std::move(llamada), [](ClienteObs& c) { return protocolo::peticion(c, "GetVersion"); },
        [](json v) -> lib::Respuesta { return v; });
}

QCoro::Task<lib::Respuesta> obs_listar_escenas(lib::Llamada llamada) {
    return leer_de_obs<ListaEscenas>(
        std::move(llamada), [](ClienteObs& c) { return lectura::escenas(c); },
        [](const ListaEscenas& e) -> lib::Respuesta { return respuesta(lectura::escribir_escenas(e)); });
}

QCoro::Task<lib::Respuesta> obs_listar_fuentes(lib::Llamada llamada) {
    std::string escena = llamada.texto("escena");
    return leer_de_obs<std::vector<FuenteLeida>>(
        std::move(llamada), [escena](ClienteObs& c) { return lectura::fuentes_de_escena(c, escena); },
        [](const std::vector<FuenteLeida>& f) -> lib::Respuesta { return respuesta(lectura::escribir_fuentes(f)); });
}

QCoro::Task<lib::Respuesta> obs_salud(lib::Llamada llamada) {
    return leer_de_obs<Salud>(
        std::move(llamada), [](ClienteObs& c) { return lectura::salud(c); },
        [](const Salud& s) -> lib::Respuesta { return respuesta(lectura::escribir_salud(s)); });
}

QCoro::Task<lib::Respuesta> obs_diagnosticar(lib::Llamada llamada) {
    return leer_de_obs<Salud>(
        std::move(llamada), [](ClienteObs& c) { return lectura::salud(c); },
        [](const Salud& s) -> lib::Respuesta { return respuesta(chequeo::escribir_diagnostico(chequeo::diagnosticar(s))); });
}

QCoro::Task<lib::Respuesta> obs_chequeo_previo(lib::Llamada llamada) {
    return leer_de_obs<Medicion>(
        std::move(llamada), [](ClienteObs& c) { return chequeo::medir(c); },
        [](const Medicion& m) -> lib::Respuesta { return respuesta(chequeo::escribir_chequeo(chequeo::informe(m))); });
}

// Contracts (arguments → answer; errors), one row each:
//   obs_conectar {url?, contrasena?} → {conectado, versionObs, programa, url};
//       rejects with the object {tipo: no_escucha|clave|tiempo|otro, mensaje}.
//       What was typed is kept once it worked (conexion_guardada.hpp) and is
//       what a later call with nothing typed tries first.
//   obs_vivo → {obs: responde|no_responde|ocupado|desconectado, emitiendo,
//       duracionMs, kbps, perdidos, totales, porcentajePerdidos} within about
//       3 s; never fails (vivo.hpp).
//   obs_estado → {conectado, versionObs, programa: "", url: default}; never fails, asks OBS nothing.
//   obs_desconectar → null; never fails; the last good address stays.
//   obs_enlace → {enlace: ninguno|abierto|cerrado|en_uso, motivo}; never fails, asks OBS
//       nothing and waits for no lock: whether the stored connection's socket still
//       lives ("en_uso": a command holds it right now), and when OBS closed it, how
//       it ended in the link's words. obs_estado keeps saying connected until a new
//       obs_conectar replaces the dead connection.
//   obs_version → GetVersion's responseData as OBS sent it.
//   obs_listar_escenas → {escenas: [{nombre, indice, actual}], actual}.
//   obs_listar_fuentes {escena} → [{nombre, id, visible, tipo}].
//   obs_salud → the thirteen health figures.
//   obs_diagnosticar → {resumen, hipotesis: [{titulo, porque, confianza, siguiente}], medido: [[label, value]]}.
//   obs_chequeo_previo → {listo, puntos: [{titulo, nivel, detalle}]}.
// Every one but the first four fails with "david no está conectado a OBS
// todavía" when there is no connection, and otherwise with OBS's error text.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    using lib::Lector;
    estados.instalar<EstadoObs>();
    auto fila = [&](const char* nombre, lib::CuerpoAsincrono cuerpo, std::vector<lib::Argumento> args = {}) {
        tabla.agregar(lib::asincrono(nombre, std::move(args), cuerpo, {"EstadoObs"}));
    };
    fila("obs_chequeo_previo", &obs_chequeo_previo);
    fila("obs_conectar", &obs_conectar, {{"url", Lector::TextoOpcional}, {"contrasena", Lector::TextoOpcional}});
    fila("obs_desconectar", &obs_desconectar);
    fila("obs_diagnosticar", &obs_diagnosticar);
    fila("obs_enlace", &obs_enlace);
    fila("obs_estado", &obs_estado);
    fila("obs_listar_escenas", &obs_listar_escenas);
    fila("obs_listar_fuentes", &obs_listar_fuentes, {{"escena", Lector::Texto}});
    fila("obs_salud", &obs_salud);
    fila("obs_version", &obs_version);
    estados.instalar<vivo::EstadoVivo>();
    tabla.agregar(lib::asincrono("obs_vivo", {}, &obs_vivo, {"EstadoObs", "EstadoVivo"}));
}

}  // namespace obs::comandos
