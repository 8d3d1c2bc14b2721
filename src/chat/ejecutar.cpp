#include "chat/ejecutar.hpp"

#include <QCoroFuture>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include "chat/deshacer.hpp"
#include "chat/ejemplo_alerta.hpp"
#include "chat/refrescar_disenos.hpp"
#include "estudio/a_medida/trabajo.hpp"
#include "estudio/captura/captura.hpp"
#include "estudio/disenos/crear.hpp"
#include "estudio/disenos/previas.hpp"
#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/tema.hpp"
#include "guardas/juego.hpp"
#include "json/escritor.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/audio.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/acciones/clips.hpp"
#include "obs/acciones/escenas.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/acciones/prueba_alerta.hpp"
#include "obs/acciones/salida.hpp"
#include "obs/alertas/capa.hpp"
#include "obs/audio/cadena.hpp"
#include "obs/canal.hpp"
#include "obs/montaje/acciones_chat.hpp"
#include "obs/montaje/widget.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/turnos.hpp"
#include "plataforma/datos.hpp"
#include "programas/abrir.hpp"

namespace chat {

namespace cat = obs::acciones::catalogo;
namespace acc = obs::acciones;
using obs::Canal;
using obs::acciones::ResultadoRecibo;

// ---- Argument readings -----------------------------------------------------------

namespace {
const nlohmann::json* valor(const Argumentos& a, const std::string& nombre) {
    auto it = a.find(nombre);
    return it == a.end() ? nullptr : &it->second;
}
}  // namespace

std::string argumento_texto(const Argumentos& a, const std::string& nombre) {
    const auto* v = valor(a, nombre);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::optional<std::string> argumento_escena(const Argumentos& a) {
    const auto* v = valor(a, "escena");
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

bool argumento_bandera(const Argumentos& a, const std::string& nombre) {
    const auto* v = valor(a, nombre);
    return v && v->is_boolean() && v->get<bool>();
}

double argumento_numero(const Argumentos& a, const std::string& nombre) {
    const auto* v = valor(a, nombre);
    return v && v->is_number() ? v->get<double>() : 0.0;
}

std::uint64_t entero(double x) {
    if (std::isnan(x) || x <= 0) return 0;
    // 2^64 is exactly representable; everything from there up is capped.
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// ---- Answers -----------------------------------------------------------------------

nlohmann::ordered_json ejecucion_en_json(const Ejecucion& e) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    if (const auto* h = std::get_if<Hecho>(&e)) {
        o["tipo"] = "hecho";
        o["recibo"] = acc::recibo_en_json(h->recibo);
    } else if (const auto* f = std::get_if<FaltaPalabra>(&e)) {
        o["tipo"] = "faltaPalabra";
        o["palabra"] = f->palabra;
        o["aviso"] = f->aviso;
    } else {
        o["tipo"] = "fallo";
        o["motivo"] = std::get<Fallo>(e).motivo;
    }
    return o;
}

std::string escribir_ejecucion(const Ejecucion& e) { return json::compacto(ejecucion_en_json(e)); }

// ---- The handler table -------------------------------------------------------------

namespace {

// What one run hands its handler besides the OBS channel.
struct Contexto {
    std::filesystem::path carpeta;  // the backups folder the handler writes its snapshot into
    std::uint64_t cuando = 0;
    const Argumentos* args = nullptr;
    std::optional<std::string> confirmacion;  // the request's, untrimmed
    std::string accion;                       // the catalogue id
};

// audio.preparar_micro: an unknown or missing profile word is the balanced
// profile; a blank input lets the handler find the microphone. The chain's
// receipt file goes to the audio folder beside the backups folder.
QCoro::Task<ResultadoRecibo> preparar_micro(Canal& canal, std::string perfil, std::string entrada, bool apilar,
                                            std::uint64_t cuando) {
    auto elegido = obs::audio::PerfilMicro::Equilibrado;
    for (const auto& [valor, texto] : obs::audio::variantes_json(elegido))
        if (texto == perfil) elegido = valor;
    std::optional<std::string> nombre;
    if (auto recortada = lib::utf8::recortar(entrada); !recortada.empty()) nombre = std::string(recortada);
    auto carpeta = obs::audio::carpeta_audio();
    if (!carpeta.ok()) co_return obs::error_obs(obs::TipoErrorObs::Protocolo, carpeta.error());
    auto cadena = co_await obs::audio::preparar_micro(canal, std::move(nombre), elegido, *carpeta, cuando, apilar);
    co_return acc::recibo_preparar_micro(cadena, cuando);
}

// estudio.probar_alerta: an unknown kind shows the follower's sample. Never
// while live: the whole audience would see it.
QCoro::Task<ResultadoRecibo> probar_alerta(Canal& canal, std::string tipo, std::string idioma, std::uint64_t cuando) {
    auto leido = obs::alertas::leer_tipo_alerta(nlohmann::json(tipo));
    const auto elegido = leido ? *leido : obs::alertas::TipoAlerta::Seguidor;
    auto muestra = chat::alerta_de_ejemplo(elegido, idioma == "en");
    auto pidiendo = canal.una(obs::pedido("GetStreamStatus"));
    auto estado = co_await std::move(pidiendo);
    if (!estado) co_return lib::falla(estado.error());
    if (estado->is_object() && estado->value("outputActive", nlohmann::json()) == true)
        co_return obs::error_obs(obs::TipoErrorObs::Rechazada,
                                 "En directo no lanzo alertas de prueba: las vería todo el público. Pruébala cuando "
                                 "acabes de emitir.");
    auto mostrando = obs::alertas::mostrar_alerta(canal, std::move(muestra));
    auto mostrada = co_await std::move(mostrando);
    co_return acc::recibo_probar_alerta(mostrada, obs::alertas::texto_tipo(elegido), cuando);
}

// The set-up actions and the widgets: their arguments as texts and numbers;
// no snapshot is taken, the montage record is their undo.
obs::montaje::PedidoMontaje pedido_montaje(const Contexto& x) {
    const Argumentos& a = *x.args;
    obs::montaje::PedidoMontaje p;
    p.tipo = argumento_texto(a, "tipo");
    p.escena = argumento_texto(a, "escena");
    p.tema = argumento_texto(a, "tema");
    p.colores = argumento_texto(a, "colores");
    p.ambiente = argumento_texto(a, "ambiente");
    p.nombre = argumento_texto(a, "nombre");
    p.idioma = argumento_texto(a, "idioma");
    p.titulo = argumento_texto(a, "titulo");
    p.subtitulo = argumento_texto(a, "subtitulo");
    p.minutos = argumento_numero(a, "minutos");
    p.cuando = x.cuando;
    return p;
}

obs::montaje::PedidoWidget pedido_widget(const Contexto& x) {
    const Argumentos& a = *x.args;
    obs::montaje::PedidoWidget p;
    p.accion = x.accion;
    p.escena = argumento_texto(a, "escena");
    p.posicion = argumento_texto(a, "posicion");
    p.formato = argumento_texto(a, "formato");
    p.minutos = argumento_numero(a, "minutos");
    p.canal = argumento_texto(a, "canal");
    p.cancion = argumento_texto(a, "cancion");
    p.idioma = argumento_texto(a, "idioma");
    p.cuando = x.cuando;
    return p;
}

// Each entry reads its arguments and calls the handler, which copies them
// into its own frame before it first suspends.
using Manejador = QCoro::Task<ResultadoRecibo> (*)(Canal&, const Contexto&);

struct Entrada {
    std::string_view accion;
    Manejador manejar;
};

const std::array<Entrada, 25> TABLA = {{
    {"estudio.probar_alerta",
     [](Canal& c, const Contexto& x) {
         return probar_alerta(c, argumento_texto(*x.args, "tipo"), argumento_texto(*x.args, "idioma"), x.cuando);
     }},
    {"obs.cambiar_escena",
     [](Canal& c, const Contexto& x) {
         return acc::cambiar_escena(c, x.carpeta, argumento_texto(*x.args, "escena"), x.cuando);
     }},
    {"obs.ver_fuente",
     [](Canal& c, const Contexto& x) {
         return acc::ver_fuente(c, x.carpeta, argumento_escena(*x.args), argumento_texto(*x.args, "fuente"),
                                argumento_bandera(*x.args, "visible"), x.cuando);
     }},
    {"obs.mover_fuente",
     [](Canal& c, const Contexto& x) {
         // A place said in words when no figures came.
         if (!valor(*x.args, "x") && valor(*x.args, "posicion"))
             return acc::mover_fuente_a(c, x.carpeta, argumento_escena(*x.args), argumento_texto(*x.args, "fuente"),
                                        argumento_texto(*x.args, "posicion"), x.cuando);
         return acc::mover_fuente(c, x.carpeta, argumento_escena(*x.args), argumento_texto(*x.args, "fuente"),
                                  argumento_numero(*x.args, "x"), argumento_numero(*x.args, "y"), x.cuando);
     }},
    {"obs.cambiar_salida",
     [](Canal& c, const Contexto& x) {
         return acc::cambiar_salida(c, x.carpeta, entero(argumento_numero(*x.args, "ancho")),
                                    entero(argumento_numero(*x.args, "alto")),
                                    entero(argumento_numero(*x.args, "fps")), x.cuando);
     }},
    {"obs.cambiar_bitrate",
     [](Canal& c, const Contexto& x) {
         return acc::cambiar_bitrate(c, x.carpeta, entero(argumento_numero(*x.args, "kbps")), x.cuando);
     }},
    {"obs.iniciar_emision", [](Canal& c, const Contexto& x) { return acc::iniciar_emision(c, x.cuando); }},
    {"obs.detener_emision",
     [](Canal& c, const Contexto& x) { return acc::detener_emision(c, x.confirmacion, x.cuando); }},
    {"obs.iniciar_grabacion", [](Canal& c, const Contexto& x) { return acc::iniciar_grabacion(c, x.cuando); }},
    {"obs.detener_grabacion", [](Canal& c, const Contexto& x) { return acc::detener_grabacion(c, x.cuando); }},
    {"audio.silenciar_fuente",
     [](Canal& c, const Contexto& x) {
         return acc::silenciar_fuente(c, x.carpeta, argumento_texto(*x.args, "fuente"),
                                      argumento_bandera(*x.args, "silenciar"), x.cuando);
     }},
    {"audio.ajustar_volumen",
     [](Canal& c, const Contexto& x) {
         // A level when one was given; otherwise the step from the present one.
         if (!valor(*x.args, "db") && valor(*x.args, "paso"))
             return acc::mover_volumen(c, x.carpeta, argumento_texto(*x.args, "fuente"),
                                       argumento_numero(*x.args, "paso"), x.cuando);
         return acc::ajustar_volumen(c, x.carpeta, argumento_texto(*x.args, "fuente"),
                                     argumento_numero(*x.args, "db"), x.cuando);
     }},
    {"obs.camara_virtual",
     [](Canal& c, const Contexto& x) {
         return acc::camara_virtual(c, argumento_bandera(*x.args, "encender"), x.cuando);
     }},
    {"obs.activar_clips", [](Canal& c, const Contexto& x) { return obs::clips::activar_clips(c, x.cuando); }},
    {"obs.guardar_clip", [](Canal& c, const Contexto& x) { return obs::clips::guardar_clip(c, x.cuando); }},
    {"audio.preparar_micro",
     [](Canal& c, const Contexto& x) {
         return preparar_micro(c, argumento_texto(*x.args, "perfil"), argumento_texto(*x.args, "entrada"),
                               x.confirmacion.has_value(), x.cuando);
     }},
    {"obs.borrar_escena",
     [](Canal& c, const Contexto& x) {
         return acc::borrar_escena(c, x.carpeta, argumento_texto(*x.args, "escena"), x.confirmacion.has_value(),
                                   x.cuando);
     }},
    {"obs.borrar_fuente",
     [](Canal& c, const Contexto& x) {
         return acc::borrar_fuente(c, x.carpeta, argumento_escena(*x.args), argumento_texto(*x.args, "fuente"),
                                   x.confirmacion.has_value(), x.cuando);
     }},
    {"estudio.montar_directo",
     [](Canal& c, const Contexto& x) { return obs::montaje::montar_directo(pedido_montaje(x), c); }},
    {"estudio.montar_escena",
     [](Canal& c, const Contexto& x) { return obs::montaje::montar_escena(pedido_montaje(x), c); }},
    {"estudio.reloj", [](Canal& c, const Contexto& x) { return obs::montaje::poner_widget(pedido_widget(x), c); }},
    {"estudio.chat", [](Canal& c, const Contexto& x) { return obs::montaje::poner_widget(pedido_widget(x), c); }},
    {"estudio.cuenta_atras",
     [](Canal& c, const Contexto& x) { return obs::montaje::poner_widget(pedido_widget(x), c); }},
    {"estudio.viewers", [](Canal& c, const Contexto& x) { return obs::montaje::poner_widget(pedido_widget(x), c); }},
    {"estudio.capa_alertas",
     [](Canal& c, const Contexto& x) { return obs::montaje::poner_widget(pedido_widget(x), c); }},
}};

const Entrada* entrada_de(std::string_view accion) {
    for (const auto& e : TABLA)
        if (e.accion == accion) return &e;
    return nullptr;
}

// Catalogue actions whose part of the program is not in this build yet: they
// are answered plainly, before OBS is even looked at.
constexpr std::array<std::string_view, 0> PENDIENTES = {};

// The guard's memory for the chat's actions (the agent's reads keep their own).
guardas::CacheJuego& cache_juego_chat() {
    static guardas::CacheJuego cache;
    return cache;
}

// The PC actions of the catalogue: no snapshot and no OBS, run off the
// back-end thread (discovery, the shell, up to five seconds of waiting).
QCoro::Task<lib::Resultado<Recibo>> accion_pc(std::string id, std::string programa, std::uint64_t cuando) {
    auto trabajo = lib::en_pool([id, programa, cuando]() -> lib::Resultado<Recibo> {
        if (id == "sistema.abrir_programa") return programas::abrir_programa(programa, cuando);
        return programas::abrir_windows_update(cuando);
    });
    co_return co_await std::move(trabajo);
}

bool pendiente(std::string_view accion) {
    for (auto p : PENDIENTES)
        if (p == accion) return true;
    return false;
}

std::string todavia_no(std::string_view titulo) {
    return "«" + std::string(titulo) + "» todavía no está disponible en esta versión de david.";
}

Fallo fallo(std::string motivo) { return Fallo{std::move(motivo)}; }

// estudio.crear_disenos: the pages are written first, without OBS (they are
// useful even with OBS closed), after the record of the pages they replace.
// Then, with OBS connected, every design source of the scenes moves to the
// new set and reloads; the sources moved go into that record, so the undo
// moves exactly them back and leaves the rest of OBS as it is by then.
QCoro::Task<Ejecucion> crear_disenos(Argumentos args, std::shared_ptr<obs::EstadoObs> estado) {
    const std::uint64_t cuando = obs::respaldo::ahora_unix();
    auto escritura = lib::en_pool([args, cuando] {
        return estudio::disenos::crear_disenos(argumento_texto(args, "tema"), argumento_texto(args, "nombre"),
                                               argumento_texto(args, "colores"), argumento_texto(args, "ambiente"),
                                               argumento_texto(args, "idioma"), cuando);
    });
    auto creado = co_await std::move(escritura);
    if (!creado.ok()) co_return fallo(creado.error());
    auto [recibo, tema] = std::move(creado).valor();
    auto carpeta = obs::respaldo::carpeta_respaldos();
    const std::filesystem::path disenos = estudio::disenos::carpeta_disenos();

    // Writing the files is not showing them: "comprobado en OBS" only when
    // OBS, read back, has sources on the new pages.
    DisenosEnObs en_obs;
    bool conectado = false;
    if (estado) {
        auto conexion = co_await estado->conexion->tomar();
        if (conexion->has_value()) {
            conectado = true;
            auto canal = obs::canal_de(**conexion);
            std::vector<estudio::disenos::FuenteMovida> movidas;
            auto refrescando = refrescar_disenos_en_obs(*canal, tema.id, &movidas);
            (void)co_await std::move(refrescando);
            if (!movidas.empty() && carpeta.ok() && !recibo.respaldo.empty()) {
                const std::filesystem::path ruta = *carpeta;
                const std::string registro = recibo.respaldo;
                auto nota = lib::en_pool([ruta, registro, &movidas] {
                    return estudio::disenos::anotar_fuentes_obs(ruta, registro, movidas);
                });
                (void)co_await std::move(nota);
            }
            en_obs = co_await disenos_en_obs(*canal, disenos, tema.id);
            canal.reset();
        }
        conexion.soltar();
    }
    const bool escritos = recibo.verificado;
    recibo.despues = texto_disenos_en_obs(estudio::disenos::kPiezas.size(), estudio::disenos::texto_de_ruta(disenos / tema.id), en_obs, conectado);
    if (!escritos) recibo.despues += ". Al releerlos no estaban todos en el disco";
    recibo.verificado = escritos && !en_obs.fuentes.empty();
    if (carpeta.ok()) (void)obs::acciones::historial::anotar(*carpeta, recibo);
    co_return Hecho{std::move(recibo)};
}

// The made-to-measure job's photos: the page file as a file: URL, then the
// off-screen capture.
QCoro::Task<lib::Resultado<std::string>> foto_para_diseno(std::filesystem::path pagina, std::string fragmento,
                                                         std::uint32_t ancho, std::uint32_t alto, double escala,
                                                         bool en_pantalla) {
    auto url = estudio::captura::url_de_archivo(pagina, fragmento);
    if (!url) co_return lib::falla(estudio::a_medida::textos::kRutaMala);
    // Started in a statement of its own: no temporary of this line lives
    // across the wait (GCC 12 destroys some of those twice).
    estudio::captura::Pedido pedido{*url, ancho, alto, escala, en_pantalla};
    auto foto = estudio::captura::foto_de_pieza(std::move(pedido));
    co_return co_await std::move(foto);
}

QCoro::Task<std::size_t> refrescar_kit(obs::Canal& canal) { return refrescar_disenos_en_obs(canal, "kit"); }

// estudio.disenar_a_medida: the job takes the OBS lock itself, only at its end.
QCoro::Task<Ejecucion> disenar_a_medida(Argumentos args, std::shared_ptr<obs::EstadoObs> estado) {
    namespace am = estudio::a_medida;
    am::Encargo encargo{argumento_texto(args, "ficha"), argumento_texto(args, "cambio"),
                        argumento_texto(args, "idioma"), obs::respaldo::ahora_unix()};
    am::Enchufes enchufes;
    if (estudio::captura::ventanas()) enchufes.fotos = &foto_para_diseno;
    enchufes.refrescar = &refrescar_kit;
    enchufes.obs = std::move(estado);
    enchufes.disenos = estudio::disenos::carpeta_disenos();
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (carpeta.ok()) enchufes.respaldos = *carpeta;
    if (auto trabajo = plataforma::carpeta_ejecucion(); trabajo.ok()) enchufes.trabajo = *trabajo;
    auto r = co_await am::disenar_a_medida(std::move(encargo), std::move(enchufes));
    if (!r.ok()) co_return fallo(r.error());
    if (carpeta.ok()) (void)obs::acciones::historial::anotar(*carpeta, *r);
    co_return Hecho{std::move(r).valor()};
}

// obs.restaurar: a blank file name means the streamer's last change, found
// in the history and undone the way its kind is undone (the newest snapshot
// was taken after that change, not before it).
QCoro::Task<Ejecucion> restaurar(std::string archivo, std::shared_ptr<obs::EstadoObs> estado,
                                 std::optional<std::string> confirmacion) {
    std::optional<std::string> titulo;
    if (lib::utf8::recortar(archivo).empty()) {
        // Looked at again at the click: OBS may have changed since the card.
        auto ultimo = co_await ultimo_por_deshacer(estado);
        if (!ultimo.ok()) co_return fallo(ultimo.error());
        archivo = ultimo->cambio.respaldo;
        titulo = ultimo->cambio.titulo;
    }
    // A plan journal whose undo removes what the plan created asks for the
    // typed word, which comes back as the confirmation.
    auto r = co_await deshacer(std::move(archivo), std::move(titulo), std::move(estado), std::move(confirmacion));
    if (!r.ok() && r.error() == textos::FALTA_PALABRA_DESHACER) {
        co_return FaltaPalabra{std::string(textos::PALABRA_DESHACER), r.error()};
    }
    if (!r.ok()) co_return fallo(r.error());
    co_return Hecho{std::move(r).valor().recibo};
}

}  // namespace

QCoro::Task<Ejecucion> ejecutar(PeticionEjecucion peticion, std::shared_ptr<obs::EstadoObs> estado) {
    // 1. The catalogue check: only the row's own arguments, converted.
    cat::Propuesta propuesta;
    propuesta.accion = peticion.accion;
    propuesta.resto = {{"motor", "interfaz"}};
    if (peticion.argumentos.is_object())
        for (auto it = peticion.argumentos.begin(); it != peticion.argumentos.end(); ++it)
            propuesta.argumentos.emplace(it.key(), it.value());
    auto validada = cat::validar_argumentos(std::move(propuesta));
    if (const auto* error = std::get_if<cat::ErrorCatalogo>(&validada)) co_return fallo(cat::mostrar_error(*error));
    const auto& accion = std::get<cat::AccionValidada>(validada);
    const cat::AccionCatalogo& fila = *accion.accion;
    const std::string titulo(fila.titulo);

    // 2. The typed word, by the rule the action itself applies; an absent
    // confirmation counts as empty.
    if (fila.confirmacion == cat::ConfirmacionAccion::palabra &&
        !obs::acciones::es_palabra_detener(peticion.confirmacion.value_or(""))) {
        co_return FaltaPalabra{std::string(PALABRA), "«" + titulo + "» no se deshace con ningún respaldo. Escribe «" +
                                                         std::string(PALABRA) + "» si estás seguro."};
    }
    // 3. A row that needs the game closed looks for one first. When the
    // process list cannot be read the action is refused: it never runs blind.
    if (fila.exigeJuegoCerrado) {
        auto mirar = lib::en_pool([] { return guardas::juego_o_ciego(cache_juego_chat()); });
        auto veredicto = co_await std::move(mirar);
        if (auto negativa = guardas::negativa_de(veredicto, titulo)) co_return fallo(std::move(*negativa));
    }
    // 4. Reads have their own command.
    if (fila.efecto == cat::EfectoAccion::lee)
        co_return fallo("«" + titulo + "» sólo mira: no es una acción que yo ejecute desde aquí.");

    // 5 and 6. obs.restaurar takes the lock itself, inside the undo.
    if (fila.id == "obs.restaurar") {
        co_return co_await restaurar(argumento_texto(accion.argumentos, "archivo"), estado, peticion.confirmacion);
    }
    if (fila.id == "estudio.crear_disenos") co_return co_await crear_disenos(accion.argumentos, estado);
    if (fila.id == "estudio.disenar_a_medida") co_return co_await disenar_a_medida(accion.argumentos, estado);
    if (pendiente(fila.id)) co_return fallo(todavia_no(fila.titulo));
    if (fila.id == "sistema.abrir_programa" || fila.id == "sistema.abrir_windows_update") {
        auto r = co_await accion_pc(std::string(fila.id), argumento_texto(accion.argumentos, "programa"),
                                    obs::respaldo::ahora_unix());
        if (!r.ok()) co_return fallo(r.error());
        // Opening Windows Update changes nothing worth a line.
        if (fila.id == "sistema.abrir_programa")
            if (auto carpeta = obs::respaldo::carpeta_respaldos(); carpeta.ok())
                (void)obs::acciones::historial::anotar(*carpeta, *r);
        co_return Hecho{std::move(r).valor()};
    }

    auto carpeta = obs::respaldo::carpeta_respaldos();
    Contexto ctx;
    ctx.cuando = obs::respaldo::ahora_unix();
    ctx.args = &accion.argumentos;
    ctx.confirmacion = peticion.confirmacion;
    ctx.accion = std::string(fila.id);
    // A data folder that is refused cannot hold the snapshot the handlers
    // write first: nothing is touched.
    if (!carpeta.ok()) co_return fallo("No se pudo guardar el respaldo, así que no se toca nada: " + carpeta.error());
    ctx.carpeta = *carpeta;

    // A clip waits up to two minutes for OBS's word and its file: it holds
    // the lock only for each request, so a scene change meanwhile goes through.
    if (fila.id == "obs.guardar_clip") {
        if (!estado) co_return fallo(std::string(textos::SIN_OBS));
        auto canal = co_await obs::canal_por_turnos(estado->conexion);
        if (!canal) co_return fallo(std::string(textos::SIN_OBS));
        auto r = co_await obs::clips::guardar_clip(*canal, ctx.cuando);
        if (!r.ok()) co_return fallo(r.error().mensaje);
        Recibo recibo = std::move(r).valor();
        (void)obs::acciones::historial::anotar(ctx.carpeta, recibo);
        co_return Hecho{std::move(recibo)};
    }

    // 7. The lock, for as long as it takes.
    if (!estado) co_return fallo(std::string(textos::SIN_OBS));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return fallo(std::string(textos::SIN_OBS));

    // 8. The handler.
    const Entrada* entrada = entrada_de(fila.id);
    if (!entrada) co_return fallo("«" + peticion.accion + "» no es una acción que yo ejecute desde aquí.");
    auto canal = obs::canal_de(**conexion);
    auto r = co_await entrada->manejar(*canal, ctx);
    canal.reset();
    if (!r.ok()) co_return fallo(r.error().mensaje);

    // 9. The history line while the lock is still held; its failure changes
    // nothing. Opening Windows Update changes nothing worth a line.
    Recibo recibo = std::move(r).valor();
    if (fila.id != "sistema.abrir_windows_update") (void)obs::acciones::historial::anotar(ctx.carpeta, recibo);
    conexion.soltar();
    co_return Hecho{std::move(recibo)};
}

}  // namespace chat
