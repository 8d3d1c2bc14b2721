/*
 * Keeps a watcher running on an OBS session of its own and opens the clips it has saved.
 * `encender_autoclip` opens the session, fills the slot with the microphone's name and launches
 * `tarea_autoclip`, which alternates between watching and, when OBS drops, retrying until it is
 * back or a stop is asked. `abrir_sesion` serves both the first start and each retry. The task
 * adds saved paths to `estado->clips`, and `abrir_clip` opens nothing outside that set.
 */
#include "obs/mod/autoclip.hpp"

#include "chat_twitch/lector.hpp"
#include "lib/base/utf8.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "obs/acciones/clips.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/canal.hpp"
#include "obs/mod/alertas.hpp"
#include "obs/montaje/widgets.hpp"
#include "obs/peticion.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/vigia.hpp"
#include "obs/vigia/vigilar.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/shell.hpp"

namespace obs::mod {

using nlohmann::json;
using Corrida = Ranura<std::string>::Corrida;

namespace {

// Must match how a clip receipt's `despues` begins: the rest of that text is taken as the path.
constexpr std::string_view PREFIJO_RUTA = "guardado en ";
constexpr std::string_view CLIP_AJENO = "Ese archivo no es uno de los clips que guardó el autoclip.";
constexpr std::string_view CLIP_NO_ESTA = "Ese clip ya no está donde OBS lo guardó.";

constexpr std::string_view SENSIBILIDAD_MALA = "La sensibilidad tiene que ser «baja», «normal» o «alta».";

// A failed request, a reply that is not an object, and a missing or non-boolean field all read as
// false, so callers cannot tell "off" from "not known".
bool activo(const ResultadoObs<json>& r) {
    if (!r || !r->is_object()) return false;
    auto it = r->find("outputActive");
    return it != r->end() && it->is_boolean() && it->get<bool>();
}

// A session ready to watch: opened on the last good address, subscribed to
// outputs and meters, with the replay buffer recording; and whether OBS is
// live. The replay buffer switched on here leaves its history line.
struct Sesion {
    ClienteObs cliente;
    bool en_directo = false;
};

// `ultima` is a reference kept across suspensions, so the caller's object must live until this
// finishes; both callers await it at once. `micro` is null on a retry, which skips the search
// because the watcher keeps the microphone it started with.
QCoro::Task<lib::Resultado<Sesion>> abrir_sesion(std::shared_ptr<EstadoObs> obs, const UltimaConexion& ultima,
                                                 std::function<std::optional<std::filesystem::path>()> carpeta,
                                                 std::string* micro) {
    std::string url = ultima.url;
    auto reloj = obs->reloj;
    auto abierta = co_await cliente::abrir(std::move(url), std::move(reloj));
    if (!abierta) co_return lib::falla(abierta.error().mensaje);
    ClienteObs cliente = std::move(abierta).valor();
    std::optional<std::string> clave = ultima.contrasena;
    auto id = co_await protocolo::identificarse(SUSCRIPCION_AUTOCLIP, cliente, std::move(clave));
    if (!id) co_return lib::falla(id.error().mensaje);
    if (micro) {
        auto m = co_await vigia::buscar_micro(cliente);
        if (!m) co_return lib::falla(m.error().mensaje);
        *micro = *m;
    }
    std::string tipo_repeticion = "GetReplayBufferStatus";
    auto repeticion = co_await protocolo::peticion(cliente, std::move(tipo_repeticion));
    // A status request that failed also lands here, and then switching the buffer on decides
    // whether the opening succeeds.
    if (!activo(repeticion)) {
        auto canal = canal_de(cliente);
        const std::uint64_t ahora = plataforma::ahora_unix();
        auto encendida = co_await clips::activar_clips(*canal, ahora);
        if (!encendida) co_return lib::falla(encendida.error().mensaje);
        // The history line is best effort: with no folder, or if writing it fails, the session
        // still opens.
        if (auto c = carpeta ? carpeta() : std::nullopt) (void)acciones::historial::anotar(*c, *encendida);
    }
    std::string tipo_stream = "GetStreamStatus";
    auto stream = co_await protocolo::peticion(cliente, std::move(tipo_stream));
    // A failed stream status does not fail the opening; it counts as not live.
    co_return Sesion{std::move(cliente), activo(stream)};
}

// Returns a function, not a path, so the folder is looked up each time a line is to be written.
// Without one set in the state, it is the backups folder, or nothing if that cannot be found.
std::function<std::optional<std::filesystem::path>()> carpeta_de(const EstadoAutoclip& estado) {
    if (estado.carpeta_historial) return estado.carpeta_historial;
    return []() -> std::optional<std::filesystem::path> {
        auto c = respaldo::carpeta_respaldos();
        if (!c) return std::nullopt;
        return *c;
    };
}

// The watcher's task: the loop, and while OBS is away the tries to reach it
// again; at the end the slot (only this run's), the end event and the session.
QCoro::Task<void> tarea_autoclip(std::shared_ptr<EstadoObs> obs, std::shared_ptr<EstadoAutoclip> estado, Corrida corrida,
                                 Escucha parada, ClienteObs cliente, std::string micro, vigia::AjustesVigia ajustes,
                                 std::optional<chat_twitch::ReceptorChat> chat, bool en_directo) {
    // Shared with the watcher's port and empty while OBS is away; a reconnection puts the new
    // client in the same place, so port and watcher need not be rebuilt.
    auto conexion = std::make_shared<std::optional<ClienteObs>>(std::move(cliente));
    vigia::Publicador publicador;
    publicador.carpeta_historial = carpeta_de(*estado);
    publicador.avisar_telegram = estado->avisar_telegram;
    vigia::Puerto puerto = vigia::puerto_de(conexion, publicador);
    // Every clip saved joins the ones the page may open.
    puerto.publicar = [publicador, estado](vigia::EventoAutoclip e) {
        if (const auto* clip = std::get_if<vigia::Clip>(&e)) {
            std::string_view d = clip->recibo.despues;
            // With "guardado en C:\clips\a.mp4" the 12-character prefix is cut and
            // "C:\clips\a.mp4" is stored; a receipt that begins otherwise adds nothing. The path
            // is stored before the event goes out, so a page that reacts at once can already open
            // the clip.
            if (d.substr(0, PREFIJO_RUTA.size()) == PREFIJO_RUTA) estado->clips.insert(std::string(d.substr(PREFIJO_RUTA.size())));
        }
        vigia::publicar(publicador, std::move(e));
    };
    vigia::Vigia vigilante(micro, ajustes, estado->ajustes_chat, en_directo, std::move(puerto));
    vigilante.empezar();
    // Points into the local `chat`, so it is good only until `chat.reset()` below; null when no
    // channel was given.
    chat_twitch::ReceptorChat* cola = chat ? &*chat : nullptr;
    std::optional<std::string> motivo;
    for (;;) {
        // Returns nothing when the watch is over for good, or the reason when the session was
        // lost, which leads to the retries below.
        motivo = co_await vigia::vigilar(**conexion, vigilante, parada, cola);
        if (!motivo) break;
        cliente::cerrar(std::move(**conexion));
        conexion->reset();
        vigia::publicar(publicador, vigia::ObsCaido{*motivo});
        // OBS went away: the same watcher waits for it, trying the last good
        // address (read afresh: the streamer may have linked OBS again).
        bool parado = false;
        for (;;) {
            // The wait comes before each try, the first included, and every `continue` below
            // returns to it, so failed tries never follow one another without a pause. It answers
            // true when the stop cuts it short.
            const bool corte = co_await parada.dormir(estado->reintento);
            if (corte) {
                parado = true;
                break;
            }
            std::optional<UltimaConexion> ultima;
            {
                auto acceso = co_await obs->ultima_conexion->tomar();
                ultima = *acceso;
            }
            if (!ultima) continue;
            auto carpeta = carpeta_de(*estado);
            auto sesion = co_await abrir_sesion(obs, *ultima, std::move(carpeta), nullptr);
            if (!sesion) continue;
            // The stop may have come while the session was opening; without this check the watcher
            // would be announced as back only to end.
            if (parada.pedida()) {
                cliente::cerrar(std::move(sesion->cliente));
                parado = true;
                break;
            }
            conexion->emplace(std::move(sesion->cliente));
            // What the chat said while OBS was away had nothing to clip:
            // judged now, a calm chat would look like a burst.
            if (cola)
                while (cola->tomar()) {
                }
            // The stream may have started or ended while OBS was away, so the watcher takes the
            // state just read.
            vigilante.fijar_directo(sesion->en_directo);
            vigia::publicar(publicador, vigia::ObsVuelto{});
            break;
        }
        if (parado) {
            // A stop during the outage is an ordinary end: the reason for the lost session was
            // already published and must not go out again with the end event.
            motivo.reset();
            break;
        }
    }
    // The chat queue closes with the watcher: the reader ends by itself.
    chat.reset();
    {
        // The slot is let go before the end event is emitted, so a page that asks for the state on
        // hearing it does not find this run.
        auto guardia = co_await estado->ranura.cerrojo().tomar();
        estado->ranura.soltar_si_es(corrida);
    }
    lib::emitir(vigia::EVENTO_FIN, motivo ? json(*motivo) : json(nullptr));
    // Empty when the stop came during an outage, as the lost client was closed then.
    if (conexion->has_value()) cliente::cerrar(std::move(**conexion));
    conexion->reset();
}

}  // namespace

lib::Resultado<void> abrir_clip(EstadoAutoclip& estado, const std::string& ruta, bool carpeta) {
    // The path must equal a stored one character for character, and this is checked before the
    // disk is touched, so the page cannot have other files opened.
    if (!estado.clips.count(ruta)) return lib::falla(std::string(CLIP_AJENO));
    std::error_code ec;
    const std::filesystem::path archivo(ruta);
    // With `ec` a disk error gives false instead of throwing, and is answered like a missing clip.
    if (!std::filesystem::is_regular_file(archivo, ec)) return lib::falla(std::string(CLIP_NO_ESTA));
    const std::string objetivo = carpeta ? archivo.parent_path().string() : ruta;
    const auto codigo = estado.abrir ? estado.abrir(objetivo) : plataforma::abrir_con_shell(objetivo, std::nullopt);
    // Follows the ShellExecute convention, where only values above 32 mean success: 2, file not
    // found, is refused and 42 passes.
    if (codigo <= 32) {
        return lib::falla(carpeta ? std::string("No pude abrir la carpeta del clip.")
                                  : std::string("No pude reproducir el clip: ¿tienes un reproductor de vídeo para ese tipo de archivo?"));
    }
    return lib::Nada{};
}

// Null is a valid answer meaning no choice, which `encender_autoclip` turns into Normal. The words
// must match exactly: "Alta" is refused, and so is a number.
lib::Resultado<std::optional<vigia::Sensibilidad>> leer_sensibilidad(const json& valor) {
    if (valor.is_null()) return std::optional<vigia::Sensibilidad>{};
    if (valor.is_string()) {
        const auto& t = valor.get_ref<const std::string&>();
        if (t == "baja") return std::optional<vigia::Sensibilidad>{vigia::Sensibilidad::Baja};
        if (t == "normal") return std::optional<vigia::Sensibilidad>{vigia::Sensibilidad::Normal};
        if (t == "alta") return std::optional<vigia::Sensibilidad>{vigia::Sensibilidad::Alta};
    }
    return lib::falla(std::string(SENSIBILIDAD_MALA));
}

QCoro::Task<lib::Resultado<std::string>> encender_autoclip(std::shared_ptr<EstadoObs> obs,
                                                           std::shared_ptr<EstadoAutoclip> estado,
                                                           std::optional<vigia::Sensibilidad> sensibilidad,
                                                           std::optional<std::string> canal_pedido) {
    const auto ajustes = vigia::AjustesVigia::de(sensibilidad.value_or(vigia::Sensibilidad::Normal));
    std::optional<std::string> canal;
    if (canal_pedido) {
        const std::string recortado(lib::utf8::recortar(*canal_pedido));
        // A channel of blanks counts as none and the watcher runs without chat; any other text
        // that is not a valid name is refused before the slot or OBS is touched.
        if (!recortado.empty()) {
            canal = montaje::canal_normalizado(recortado);
            if (!canal) co_return lib::falla(canal_no_valido(recortado));
        }
    }

    // Held from the check to the store: an overlapping start waits here and
    // then answers this watcher's microphone.
    auto guardia = co_await estado->ranura.cerrojo().tomar();
    if (const auto* micro = estado->ranura.extra()) co_return *micro;

    std::optional<UltimaConexion> ultima;
    {
        auto acceso = co_await obs->ultima_conexion->tomar();
        ultima = *acceso;
    }
    if (!ultima) co_return lib::falla(std::string(SIN_OBS_PREVIO));

    std::string micro;
    auto carpeta = carpeta_de(*estado);
    auto sesion = co_await abrir_sesion(obs, *ultima, std::move(carpeta), &micro);
    if (!sesion) co_return lib::falla(sesion.error());

    // Filled only after the session has opened, so the failures above have no slot to release. It
    // was seen empty under this same hold of the lock, so there is a run to unpack.
    auto lleno = estado->ranura.llenar(micro);
    auto [escucha, corrida] = std::move(*lleno);

    std::optional<chat_twitch::ReceptorChat> receptor;
    if (canal) {
        auto cola = chat_twitch::nueva_cola_chat();
        receptor.emplace(std::move(cola.receptor));
        if (estado->lanzar_chat) estado->lanzar_chat(*canal, std::move(cola.emisor));
    }
    // The lock is still held here, so even a task that ends at once cannot empty the slot until
    // this start has finished.
    lib::lanzar(tarea_autoclip(obs, estado, corrida, std::move(escucha), std::move(sesion->cliente), micro, ajustes,
                               std::move(receptor), sesion->en_directo));
    co_return micro;
}

QCoro::Task<void> apagar_autoclip(std::shared_ptr<EstadoAutoclip> estado) { co_await estado->ranura.apagar(); }

QCoro::Task<std::optional<std::string>> estado_autoclip(std::shared_ptr<EstadoAutoclip> estado) {
    auto guardia = co_await estado->ranura.cerrojo().tomar();
    if (const auto* micro = estado->ranura.extra()) co_return *micro;
    co_return std::nullopt;
}

}  // namespace obs::mod
