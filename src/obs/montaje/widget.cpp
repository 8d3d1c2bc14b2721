/*
 * Puts one widget (clock, chat, viewer counter, countdown or alerts layer) into a scene of OBS and
 * records what it added so that it can be undone. The work starts in preparar, which writes or
 * finds the page on disk and returns a Preparado; until then OBS is only read. poner_widget then
 * finds the scene, reads the canvas and the inputs, creates the input or reuses the alerts layer,
 * places it, reads it back and saves the record. The record and the receipt are filled along the
 * way, and a refused placement takes the new piece out again through quitar_fuente_nueva. The
 * shorter poner_widget only supplies the folders.
 */
#include "obs/montaje/widget.hpp"

#include <cmath>
#include <filesystem>
#include <variant>
#include <vector>

#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/ascii.hpp"
#include "lib/base/utf8.hpp"
#include "lib/url_base_api.hpp"
#include "nube/peticion.hpp"
#include "obs/acciones/escenas.hpp"
#include "obs/leer.hpp"
#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "obs/montaje/registro.hpp"
#include "obs/montaje/widgets.hpp"
#include "obs/tipos_en_palabras.hpp"
#include "plataforma/datos.hpp"

namespace obs::montaje {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using estudio::disenos::Tema;
using obs::acciones::Recibo;

// The page is loaded from disk at the given size. With `shutdown` false OBS keeps the page running
// while it is hidden; `reiniciar` makes it reload each time its scene becomes active, which the
// countdown needs to start from the top.
ElementoPlan fuente_widget(std::string_view nombre, const fs::path& pagina, double ancho, double alto,
                           bool reiniciar) {
    Json ajustes = Json::object();
    ajustes["is_local_file"] = true;
    ajustes["local_file"] = estudio::disenos::texto_de_ruta(pagina);
    ajustes["width"] = ancho;
    ajustes["height"] = alto;
    ajustes["shutdown"] = false;
    ajustes["restart_when_active"] = reiniciar;
    return ElementoPlan{std::string(PREFIJO) + std::string(nombre), std::move(ajustes), std::nullopt,
                        std::string(TIPO_PAGINA)};
}

// Widget sizes are meant for a canvas 1920 wide, and both sides scale by the width alone so that
// the proportions hold. On a 1280x720 canvas the factor is 0.667, and the 360x130 clock becomes
// about 240x87. "pantalla" skips all this and covers the whole canvas.
Json transformacion_de_posicion(std::string_view palabra, double W, double H, double ancho, double alto) {
    if (palabra == "pantalla") return transformacion_escalada(std::nullopt, W, H);
    const double s = W / 1920.0;
    const double w = ancho * s;
    const double h = alto * s;
    // A word that names no place is the top right corner. The widget's own
    // alignment is its top left corner.
    const auto punto = obs::acciones::punto_de_posicion(palabra, W, H, w, h, 5);
    // The fallback is dereferenced without a check, so "arriba_derecha" must stay a word that
    // punto_de_posicion knows.
    const auto [x, y] = punto ? *punto : *obs::acciones::punto_de_posicion("arriba_derecha", W, H, w, h, 5);
    Json t = transformacion(x, y, w, h);
    for (const char* k : {"positionX", "positionY", "boundsWidth", "boundsHeight"})
        t[k] = numero_o_nulo(t[k].get<double>());
    return t;
}

bool igual_ignorando_mayusculas(std::string_view a, std::string_view b) { return lib::ascii::iguales(a, b); }

std::optional<std::string> texto_os_opcional(const std::optional<fs::path>& ruta) {
    if (!ruta) return std::nullopt;
    return estudio::disenos::texto_de_ruta(*ruta);
}

// For trouble on this machine, such as a page or a data folder that cannot be prepared; fallo
// below makes the refusals instead.
ErrorObs error_de_escritura(std::string texto) { return ErrorObs{TipoErrorObs::Protocolo, std::move(texto)}; }

// Tries the typed text, then the saved channel, then the Twitch name in OBS's profile, and stops
// at the first that gives one. Typed text that is no channel would fall through to the other two,
// so callers check canal_escrito_malo first.
QCoro::Task<std::optional<std::string>> resolver_canal(Canal& canal, std::string texto) {
    if (auto c = canal_de_texto(texto)) co_return c;
    if (auto c = canal_guardado()) co_return c;
    auto perfil = co_await canal.una(pedido_parametro("Twitch", "Name"));
    if (perfil.ok())
        if (auto valor = leer::texto(*perfil, "parameterValue")) co_return canal_normalizado(*valor);
    co_return std::nullopt;
}

namespace {

lib::Falla<ErrorObs> fallo(std::string texto) { return error_obs(TipoErrorObs::Rechazada, std::move(texto)); }

// A channel typed that is no channel is said as such: never swapped for the
// saved one or OBS's, which would put someone else's chat on screen.
bool canal_escrito_malo(const std::string& texto) {
    // Blank text is not a bad channel: it means none was typed, and resolver_canal may look
    // elsewhere.
    return !lib::utf8::recortar(texto).empty() && !canal_de_texto(texto);
}

// What one widget puts into OBS, decided before OBS is touched.
struct Preparado {
    ElementoPlan fuente;
    // In pixels of a canvas 1920 wide; transformacion_de_posicion scales them to the real one.
    double ancho = 0, alto = 0;
    std::string defecto;   // position word when none was given
    std::string tipo;      // the record's kind word
    std::string nombre;    // the receipt's name
    // What the receipt says is there now, shown to the streamer as it stands.
    std::string despues;
    bool capa = false;     // the alerts layer: an existing one is reused
};

// The theme of the last design choice, else lima.
Tema tema_actual() {
    if (auto ultimo = estudio::disenos::leer_ultimo(estudio::disenos::carpeta_disenos()))
        if (auto t = estudio::disenos::tema_por_id(ultimo->tema)) return *t;
    // Reached both when no choice is stored and when the stored id matches no known theme.
    return estudio::disenos::temas_stock()[0];
}

// The new item's id from OBS's answer, or 0 when the request failed or the answer holds no whole
// number.
std::int64_t id_elemento(const ResultadoObs<Json>& r) {
    if (!r.ok()) return 0;
    const Json* v = leer::miembro(*r, "sceneItemId");
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // A JSON number may arrive as 12.0, which is taken as 12, while 12.5 is refused. The bound
        // stays just under the largest 64-bit integer, since converting a larger double would be
        // undefined.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    }
    return 0;
}

// Kept between 15 seconds and three hours: 2.5 minutes gives 150, 0.1 gives 6 and so 15, and 500
// gives 30000 and so 10800. Anything not finite is caught first, because NaN would pass both
// comparisons and reach the cast.
std::uint32_t segundos_de_minutos(double minutos) {
    if (!std::isfinite(minutos)) return 15;
    const double s = std::round(minutos * 60.0);  // halves away from zero
    if (s <= 15) return 15;
    if (s >= 10800) return 10800;
    return static_cast<std::uint32_t>(s);
}

// For showing a song by its file name. Quotes around a pasted path are dropped and both kinds of
// slash count on every system, so "C:\Musica\fin.mp3" with its quotes gives fin.mp3.
std::string ultimo_componente(std::string_view ruta) {
    std::string_view t = lib::utf8::recortar(ruta);
    while (!t.empty() && t.front() == '"') t.remove_prefix(1);
    while (!t.empty() && t.back() == '"') t.remove_suffix(1);
    const auto corte = t.find_last_of("/\\");
    return std::string(corte == std::string_view::npos ? t : t.substr(corte + 1));
}

// Chooses by `accion` and fills every field the later steps need, so a new widget is a new branch
// here. The parameters are references and the body suspends, so the caller must keep them alive
// until it finishes; poner_widget holds them in its own frame.
QCoro::Task<ResultadoObs<Preparado>> preparar(const PedidoWidget& p, Canal& canal, const fs::path& widgets) {
    const Tema tema = tema_actual();
    const std::string_view accion = lib::utf8::recortar(p.accion);
    Preparado w;
    if (accion == "estudio.reloj") {
        // Only "12" asks for the twelve-hour clock; anything else, blank included, gives 24.
        const bool doce = lib::utf8::recortar(p.formato) == "12";
        auto pagina = pagina_reloj(widgets, tema, !doce);
        if (!pagina) co_return lib::falla(error_de_escritura(pagina.error()));
        w.fuente = fuente_widget("Reloj", *pagina, 360, 130, false);
        w.ancho = 360, w.alto = 130, w.defecto = "arriba_derecha", w.tipo = "reloj", w.nombre = "Reloj";
        w.despues = std::string("reloj de ") + (doce ? "12" : "24") + " h";
    } else if (accion == "estudio.chat") {
        if (canal_escrito_malo(p.canal)) co_return fallo(std::string(textos::CANAL_ESCRITO_MALO));
        auto resuelto = co_await resolver_canal(canal, p.canal);
        if (!resuelto) co_return fallo(std::string(textos::SIN_CANAL));
        guardar_canal(*resuelto);
        auto comprobado = canal_normalizado(*resuelto);
        if (!comprobado) co_return fallo(std::string(textos::CANAL_INVALIDO));
        // The page takes the normalised name, whichever of the three sources the channel came
        // from.
        auto pagina = pagina_chat(widgets, tema, *comprobado);
        if (!pagina) co_return lib::falla(error_de_escritura(pagina.error()));
        w.fuente = fuente_widget("Chat", *pagina, 520, 640, false);
        w.ancho = 520, w.alto = 640, w.defecto = "abajo_izquierda", w.tipo = "chat", w.nombre = "Chat";
        w.despues = "chat de #" + *comprobado;
    } else if (accion == "estudio.viewers") {
        if (canal_escrito_malo(p.canal)) co_return fallo(std::string(textos::CANAL_ESCRITO_MALO));
        auto resuelto = co_await resolver_canal(canal, p.canal);
        if (!resuelto) co_return fallo(std::string(textos::SIN_CANAL));
        // Looked up before the request, because the same base is needed afterwards to check the
        // address that comes back.
        auto base = lib::url_base_api();
        if (!base) co_return fallo(std::string(textos::SIN_NUBE));
        Json cuerpo = Json::object();
        cuerpo["canal"] = *resuelto;
        auto respuesta = co_await nube::peticion("/api/beta/viewers", std::move(cuerpo));
        if (!respuesta) co_return fallo(respuesta.error());
        // Saved only once the service has answered, so a failed request does not change the
        // channel used next time.
        guardar_canal(*resuelto);
        std::string url;
        if (respuesta->is_object())
            if (auto u = leer::texto(*respuesta, "url")) url = *u;
        auto comprobado = canal_normalizado(*resuelto);
        if (!comprobado) co_return fallo(std::string(textos::CANAL_INVALIDO));
        // Trailing slashes go, so that joining the path below does not give a double slash and
        // reject a good address.
        std::string_view raiz = *base;
        while (raiz.ends_with('/')) raiz.remove_suffix(1);
        const std::string esperado = std::string(raiz) + "/api/viewers/" + *comprobado + "?f=";
        // The address is written into the page, so it must start with our own base and this very
        // channel, and hold no quote, angle bracket or backslash that could end the text around
        // it. An answer without "url" leaves it empty and is refused here too.
        if (!url.starts_with(esperado) || url.find_first_of("<>\"'\\") != std::string::npos)
            co_return fallo(std::string(textos::DIRECCION_RARA));
        if (auto hecho = lib::crear_carpetas(widgets); !hecho) co_return lib::falla(error_de_escritura(hecho.error()));
        // Channel and theme are both in the name: another channel or theme gets a page of its own,
        // and the same pair again replaces its page.
        const fs::path ruta = widgets / ("viewers-" + *comprobado + "-" + tema.id + ".html");
        if (auto escrito = lib::escribir_archivo_atomico(ruta, pagina_viewers(tema, url)); !escrito)
            co_return lib::falla(error_de_escritura(escrito.error()));
        w.fuente = fuente_widget("Viewers", ruta, 320, 110, false);
        w.ancho = 320, w.alto = 110, w.defecto = "arriba_izquierda", w.tipo = "viewers";
        w.nombre = "Contador de viewers";
        w.despues = "viewers de #" + *comprobado + ", cada 30 s (se esconde fuera de directo)";
    } else if (accion == "estudio.cuenta_atras") {
        const std::uint32_t segundos = segundos_de_minutos(p.minutos);
        auto sonido = elegir_sonido(widgets, p.cancion);
        if (!sonido) co_return fallo(sonido.error());
        auto pagina = pagina_cuenta_atras(widgets, tema, segundos, *sonido);
        if (!pagina) co_return lib::falla(error_de_escritura(pagina.error()));
        // The true is what restarts the count whenever the scene goes on air, as the receipt
        // promises.
        w.fuente = fuente_widget("Cuenta atrás", *pagina, 480, 160, true);
        // Hands the page's sound to OBS's mixer; without a sound there is nothing to hand over.
        if (!std::holds_alternative<SinSonido>(*sonido)) w.fuente.ajustes["reroute_audio"] = true;
        w.ancho = 480, w.alto = 160, w.defecto = "centro", w.tipo = "cuenta", w.nombre = "Cuenta atrás";
        // Whole minutes are told as minutes, the rest in seconds: 300 gives "5 min" and 90 gives
        // "90 s".
        const std::string largo =
            segundos % 60 == 0 ? std::to_string(segundos / 60) + " min" : std::to_string(segundos) + " s";
        std::string son;
        if (std::holds_alternative<Fanfarria>(*sonido)) son = " y una fanfarria al terminar";
        if (std::holds_alternative<SonidoArchivo>(*sonido)) son = " y «" + ultimo_componente(p.cancion) + "» al terminar";
        w.despues = "cuenta atrás de " + largo + son + " (empieza al salir al aire)";
    } else if (accion == "estudio.capa_alertas") {
        const fs::path disenos = estudio::disenos::carpeta_disenos();
        // Designs already on disk for this theme are used as they are; the set is written only
        // when rutas_disenos finds none.
        auto conjunto = estudio::disenos::rutas_disenos(disenos, tema.id);
        if (!conjunto) {
            auto carpeta = plataforma::preparar_datos("disenos");
            if (!carpeta) co_return lib::falla(error_de_escritura(carpeta.error()));
            auto escrito = estudio::disenos::escribir_disenos(
                *carpeta, tema, estudio::disenos::datos_ultimo_diseno(*carpeta, "", p.idioma == "en"));
            if (!escrito) co_return lib::falla(error_de_escritura(escrito.error()));
            conjunto = std::move(escrito).valor();
        }
        fs::path alertas;
        for (const auto& par : *conjunto)
            if (par.first == estudio::disenos::Pieza::Alertas) alertas = par.second;
        w.fuente = elemento_diseno("Alertas", estudio::disenos::Pieza::Alertas, alertas);
        w.ancho = 1920, w.alto = 1080, w.defecto = "pantalla", w.tipo = "alertas", w.nombre = "Capa de alertas";
        w.despues = "capa de alertas";
        w.capa = true;
    } else {
        // An unknown action ends here, before poner_widget has asked OBS for anything.
        co_return fallo("«" + std::string(accion) + "» no es un widget que yo sepa poner.");
    }
    co_return w;
}

}  // namespace

// Undoes a CreateInput just made. A success carries what OBS still held when the wait ended, and
// an empty list means it is fully gone.
QCoro::Task<ResultadoObs<std::vector<Ida>>> quitar_fuente_nueva(Canal& canal, std::string nombre, std::string uuid,
                                                                std::string escena, std::int64_t id) {
    // OBS lets go of an input that a scene shows only once that scene is next
    // drawn, which a scene off the air may not be for as long as it stays
    // off: the item goes first, and the input then goes at once.
    std::vector<Pedido> quitar;
    quitar.push_back(obs::pedido("RemoveSceneItem", {{"sceneName", std::move(escena)}, {"sceneItemId", id}}));
    quitar.push_back(obs::pedido("RemoveInput", {{"inputName", nombre}}));
    auto r = co_await lote_por_pedido(canal, std::move(quitar));
    // Only the input's outcome decides, as removing an input takes its items along. One that is
    // already gone is as good as removed.
    if (!r[1].ok() && !ya_no_esta(r[1].error())) co_return lib::falla(r[1].error());
    // The next try picks its name among what OBS holds: it must not find
    // this one there still.
    std::vector<Ida> ida{{std::move(nombre), std::move(uuid)}};
    co_return co_await esperar_que_suelte(canal, std::move(ida));
}

QCoro::Task<ResultadoObs<Recibo>> poner_widget(PedidoWidget peticion, Canal& canal, fs::path widgets,
                                               fs::path montajes) {
    // The request is taken by value so that it lives in the coroutine's own frame; references into
    // it stay valid across every wait below.
    const PedidoWidget& p = peticion;
    // First of all, so that the page exists before an input points to it and a failure here leaves
    // OBS as it was.
    auto preparado = co_await preparar(p, canal, widgets);
    if (!preparado) co_return lib::falla(preparado.error());
    const Preparado w = std::move(preparado).valor();
    std::string posicion(lib::utf8::recortar(p.posicion));
    if (posicion.empty()) posicion = w.defecto;
    const std::string buscada(lib::utf8::recortar(p.escena));

    // 1. The scene, as OBS spells it.
    auto lista = co_await leer_escenas(canal);
    if (!lista) co_return lib::falla(lista.error());
    std::vector<std::string> escenas;
    for (const auto& e : lista->escenas) escenas.push_back(e.nombre);
    std::optional<std::string> escena;
    for (const auto& n : escenas)
        if (igual_ignorando_mayusculas(n, buscada)) {
            // OBS's own spelling is kept for every later request, since its names are
            // case-sensitive: "juego" typed finds "Juego".
            escena = n;
            break;
        }
    if (!escena) {
        std::string hay;
        for (const auto& n : escenas) hay += (hay.empty() ? "" : ", ") + n;
        co_return fallo("No hay ninguna escena «" + p.escena + "». Hay: " + hay);
    }

    // 2 and 3. The canvas and the inputs: one round trip.
    std::vector<Pedido> lecturas;
    lecturas.push_back(obs::pedido("GetVideoSettings"));
    lecturas.push_back(obs::pedido("GetInputList"));
    auto leidas = co_await lote_por_pedido(canal, std::move(lecturas));
    if (!leidas[0].ok()) co_return lib::falla(leidas[0].error());
    if (!leidas[1].ok()) co_return lib::falla(leidas[1].error());
    const auto ancho = leer::numero(*leidas[0], "baseWidth");
    const auto alto = leer::numero(*leidas[0], "baseHeight");
    // Each side falls back on its own when it is missing or not positive. A width of zero would
    // otherwise scale every widget down to nothing.
    const double W = ancho && *ancho > 0 ? *ancho : 1920.0;
    const double H = alto && *alto > 0 ? *alto : 1080.0;
    std::vector<std::string> entradas;
    for (const auto& e : leer::lista(*leidas[1], "inputs"))
        if (e.is_object())
            if (auto n = leer::texto(e, "inputName")) entradas.push_back(*n);

    Montaje montaje = montaje_nuevo(p.cuando, w.tipo);
    std::int64_t id = 0;
    std::optional<std::string> capa_existente;
    if (w.capa)
        for (const auto& n : entradas)
            if (n.starts_with(w.fuente.nombre)) {
                capa_existente = n;
                break;
            }
    std::string creada;  // the input made now, to take away if placing fails
    if (capa_existente) {
        Json datos = Json::object();
        datos["sceneName"] = *escena;
        datos["sourceName"] = *capa_existente;
        auto r = co_await canal.una(obs::pedido("CreateSceneItem", std::move(datos)));
        if (!r) co_return lib::falla(r.error());
        id = id_elemento(r);
        // Only the item is recorded, not the input: the layer was there before, so an undo takes
        // it out of this scene and leaves it in the others.
        montaje.elementosCreados.emplace_back(*escena, id);
    } else {
        // Scenes and inputs share one set of names in OBS, so a scene called like the widget
        // blocks that name too.
        std::vector<std::string> tomadas = escenas;
        tomadas.insert(tomadas.end(), entradas.begin(), entradas.end());
        creada = nombre_libre(w.fuente.nombre, tomadas);
        Json datos = Json::object();
        datos["sceneName"] = *escena;
        datos["inputName"] = creada;
        datos["inputKind"] = w.fuente.tipo;
        datos["inputSettings"] = w.fuente.ajustes;
        // CreateInput also places the input in the scene, so this one answer carries both the
        // item's id and the input's uuid.
        auto r = co_await canal.una(obs::pedido("CreateInput", std::move(datos)));
        if (!r) {
            // The widget's name in a sentence: «el reloj», «la cuenta atrás».
            std::string para = (w.nombre.starts_with("Cuenta") || w.nombre.starts_with("Capa")) ? "la " : "el ";
            para += lib::ascii::minusculas(w.nombre.substr(0, 1)) + w.nombre.substr(1);
            co_return lib::falla(tipo_que_falta(r.error(), w.fuente.tipo, para));
        }
        id = id_elemento(r);
        // The item needs no entry of its own in the record: removing the input takes it away.
        montaje.fuentesCreadas.push_back(creada);
        std::string uuid;
        if (auto u = leer::texto(*r, "inputUuid")) uuid = *u;
        // Added even when empty: uuidFuentes must stay aligned with fuentesCreadas, and the
        // clean-up below reads its last element.
        montaje.uuidFuentes.push_back(uuid);
    }

    // 6. The place. When OBS refuses it, what was just added goes again: a
    // widget left unplaced with no record would be the streamer's to find.
    Json datos = Json::object();
    datos["sceneName"] = *escena;
    datos["sceneItemId"] = id;
    datos["sceneItemTransform"] = transformacion_de_posicion(posicion, W, H, w.ancho, w.alto);
    auto puesto = co_await canal.una(obs::pedido("SetSceneItemTransform", std::move(datos)));
    if (!puesto) {
        // Starts as a success with nothing left over, which is the right answer when only a reused
        // layer's item has to go.
        ResultadoObs<std::vector<Ida>> quitado = std::vector<Ida>{};
        if (capa_existente) {
            Json cual = Json::object();
            cual["sceneName"] = *escena;
            cual["sceneItemId"] = id;
            auto r = co_await canal.una(obs::pedido("RemoveSceneItem", std::move(cual)));
            if (!r.ok() && !ya_no_esta(r.error())) quitado = lib::falla(r.error());
        } else {
            quitado = co_await quitar_fuente_nueva(canal, creada, montaje.uuidFuentes.back(), *escena, id);
        }
        if (quitado.ok()) {
            // Fully taken away: the streamer hears just why the placing failed. Otherwise the next
            // line adds what OBS still holds.
            if (quitado->empty()) co_return lib::falla(puesto.error());
            co_return error_obs(puesto.error().tipo, puesto.error().mensaje + ". " + sin_soltar(*quitado));
        }
        // It could not be taken away either: keep the record, so an undo can.
        montaje.verificado = false;
        (void)guardar_montaje(montajes, montaje);
        co_return error_obs(puesto.error().tipo,
                            "El widget quedó en OBS sin colocar: lo quitas en la pestaña «Montaje», en lo que david "
                            "ha montado. " +
                                puesto.error().mensaje);
    }

    // 7. Read back.
    Json de_escena = Json::object();
    de_escena["sceneName"] = *escena;
    // Verified means that the scene lists the new item's id. A failed read does not undo anything;
    // the receipt just says the widget is not verified.
    auto items = co_await canal.una(obs::pedido("GetSceneItemList", std::move(de_escena)));
    if (items.ok())
        for (const auto& e : leer::lista(*items, "sceneItems"))
            if (auto i = leer::entero(e, "sceneItemId"); i && *i == id) montaje.verificado = true;

    // 8. The record.
    if (auto guardado = guardar_montaje(montajes, montaje); !guardado)
        co_return fallo(std::string(textos::SIN_REGISTRO) + guardado.error() + ")");

    // Built after the save, because guardar_montaje is what sets montaje.archivo, the name an undo
    // will ask for.
    Recibo recibo;
    recibo.accion = std::string(lib::utf8::recortar(p.accion));
    recibo.titulo = w.nombre + " en «" + buscada + "»";
    recibo.antes = "sin él";
    recibo.despues = w.despues;
    recibo.verificado = montaje.verificado;
    recibo.respaldo = montaje.archivo;
    recibo.reversible = true;
    recibo.cuando = p.cuando;
    co_return recibo;
}

// Both folders are settled before any widget work starts, so a problem with the data folder leaves
// OBS untouched.
QCoro::Task<ResultadoObs<Recibo>> poner_widget(PedidoWidget pedido, Canal& canal) {
    auto montajes = carpeta_montajes();
    if (!montajes) co_return lib::falla(error_de_escritura(montajes.error()));
    // The designs folder is checked like the data folder (the user's own,
    // closed to others) before a page goes into it.
    auto disenos = plataforma::preparar_datos("disenos");
    if (!disenos) co_return lib::falla(error_de_escritura(disenos.error()));
    auto r = co_await poner_widget(std::move(pedido), canal, *disenos / "widgets", *montajes);
    co_return r;
}

}  // namespace obs::montaje
