// The scene, source, output and audio handlers on the in-memory OBS: what
// they send, the receipts they build, their refusals (which change nothing
// but still leave the snapshot), the live rules and the typed word.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "obs/acciones/audio.hpp"
#include "obs/acciones/escenas.hpp"
#include "obs/acciones/salida.hpp"
#include "obs/error.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_acciones_manejadores_test {

using namespace obs::acciones;
using prueba::correr;
using prueba::ObsEnMemoria;
using Json = nlohmann::json;

namespace {

class Manejadores : public unidad::CarpetaTemporal {
protected:
    ObsEnMemoria obs;
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::coleccion_basica(obs);
    }
    std::size_t respaldos() const {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const auto nombre = e.path().filename().string();
            n += nombre.starts_with("obs-") && nombre.ends_with(".json");
        }
        return n;
    }
    static std::string texto(const ResultadoRecibo& r) { return r.ok() ? "<recibo>" : r.error().mensaje; }
    // The requests sent after the snapshot that changed something.
    int cambios() const {
        int n = 0;
        for (const auto& p : obs.recibidos)
            n += p.tipo.starts_with("Set") || p.tipo.starts_with("Remove") || p.tipo.starts_with("Start") ||
                 p.tipo.starts_with("Stop") || p.tipo.starts_with("Create");
        return n;
    }
};

}  // namespace

TEST_F(Manejadores, CambiarEscena) {
    auto r = correr(cambiar_escena(obs, dir, "Charla", 1700000000));
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(*r, (Recibo{"obs.cambiar_escena", "Escena al aire", "Juego", "Charla", true, "obs-1700000000.json", true,
                          1700000000}));
    EXPECT_EQ(obs.al_aire, "Charla");
    EXPECT_TRUE(std::filesystem::exists(dir / "obs-1700000000.json"));

    // Letter case differs: unknown, nothing sent, the snapshot still written.
    obs.recibidos.clear();
    auto mal = correr(cambiar_escena(obs, dir, "charla", 1700000001));
    EXPECT_EQ(texto(mal), "En OBS no hay ninguna escena que se llame «charla». Las que hay: Charla, Juego");
    EXPECT_EQ(cambios(), 0);
    EXPECT_EQ(respaldos(), 2u);
}

// A place in words lands the source's box a margin in from the canvas's
// edges, by the size OBS shows it at and wherever its alignment point is.
TEST_F(Manejadores, MoverAUnSitioDichoEnPalabras) {
    auto& logo = obs.escena("Juego")->items[1].transformacion;
    logo["width"] = 200.0;
    logo["height"] = 100.0;
    logo["alignment"] = 5;  // top left
    auto m = correr(mover_fuente_a(obs, dir, "Juego", "Logo", "arriba_derecha", 6));
    ASSERT_TRUE(m.ok()) << texto(m);
    EXPECT_EQ(m->despues, "1680, 40");
    EXPECT_TRUE(m->verificado);
    logo["alignment"] = 0;  // centre
    m = correr(mover_fuente_a(obs, dir, "Juego", "Logo", "abajo_izquierda", 7));
    ASSERT_TRUE(m.ok()) << texto(m);
    EXPECT_EQ(m->despues, "140, 990");
    obs.recibidos.clear();
    auto no = correr(mover_fuente_a(obs, dir, "Juego", "Logo", "por ahí", 8));
    EXPECT_EQ(texto(no), "No sé a qué sitio del lienzo es «por ahí»: elige uno de la lista.");
    EXPECT_EQ(cambios(), 0);
}

// A group «Redes» in «Juego» at (100, 50), holding a text at its corner and an
// icon further in. OBS refits a group around its items on a frame of its own:
// `reencajar` plays that frame (the group moves to its items' corner, they
// move back by as much, and nothing moves on the canvas).
class MoverEnGrupo : public Manejadores {
protected:
    // The collection as it starts, with the group, and no frame to play.
    void preparar() {
        prueba::coleccion_basica(obs);
        obs.tras_pedido = nullptr;
        auto trans = [](double x, double y) {
            return Json{{"positionX", x}, {"positionY", y}, {"scaleX", 1.0}, {"scaleY", 1.0}, {"alignment", 5},
                        {"rotation", 0.0}, {"boundsType", "OBS_BOUNDS_NONE"}, {"width", 200.0}, {"height", 40.0},
                        {"sourceWidth", 400.0}, {"sourceHeight", 200.0}};
        };
        obs.escena("Juego")->items.push_back({50, "Redes", true, false, trans(100, 50)});
        obs.grupos = {{"Redes", {{1, "Texto Redes", true, false, trans(0, 0)}, {2, "Icono", true, false, trans(200, 160)}}}};
    }
    Json& grupo() { return obs.escena("Juego")->items.back().transformacion; }
    Json& el_texto() { return obs.grupos[0].items[0].transformacion; }
    void reencajar() {
        double x0 = 1e300, y0 = 1e300;
        for (const auto& i : obs.grupos[0].items) {
            x0 = std::min(x0, i.transformacion["positionX"].get<double>());
            y0 = std::min(y0, i.transformacion["positionY"].get<double>());
        }
        for (auto& i : obs.grupos[0].items) {
            i.transformacion["positionX"] = i.transformacion["positionX"].get<double>() - x0;
            i.transformacion["positionY"] = i.transformacion["positionY"].get<double>() - y0;
        }
        grupo()["positionX"] = grupo()["positionX"].get<double>() + x0;
        grupo()["positionY"] = grupo()["positionY"].get<double>() + y0;
    }
    std::pair<double, double> en_lienzo() {
        return {grupo()["positionX"].get<double>() + el_texto()["positionX"].get<double>(),
                grupo()["positionY"].get<double>() + el_texto()["positionY"].get<double>()};
    }
    // Plays OBS's frame once, right after the first request that `cumple`
    // accepts once the text has been moved.
    void reencajar_tras(std::function<bool(const obs::Pedido&)> cumple) {
        obs.tras_pedido = [this, cumple, movido = false, hecho = false](const obs::Pedido& p) mutable {
            const Json d = p.datos.value_or(Json::object());
            if (p.tipo == "SetSceneItemTransform" && d.value("sceneName", "") == "Redes") movido = true;
            else if (movido && !hecho && cumple(p)) {
                hecho = true;
                reencajar();
            }
        };
    }
    static bool lee(const obs::Pedido& p, const std::string& escena) {
        return p.tipo == "GetSceneItemTransform" && p.datos && p.datos->value("sceneName", "") == escena;
    }
};

// However OBS's frame falls between the reads, the receipt gives the canvas
// place the text really took, and the undo puts the text and the group back.
TEST_F(MoverEnGrupo, ElLienzoSeLeeEnteroCaigaDondeCaigaElEncaje) {
    const struct {
        const char* cuando;
        std::function<bool(const obs::Pedido&)> cumple;
    } casos[] = {
        {"tras leer el texto", [](const obs::Pedido& p) { return lee(p, "Redes"); }},
        {"tras leer el grupo", [](const obs::Pedido& p) { return lee(p, "Juego"); }},
        {"nunca", [](const obs::Pedido&) { return false; }},
    };
    std::uint64_t cuando = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuando);
        preparar();
        reencajar_tras(c.cumple);
        auto m = correr(mover_fuente_a(obs, dir, "Juego", "Texto Redes", "abajo_izquierda", ++cuando));
        ASSERT_TRUE(m.ok()) << texto(m);
        EXPECT_EQ(m->antes, "100, 50");
        EXPECT_EQ(m->despues, "40, 1000");
        EXPECT_TRUE(m->verificado);
        EXPECT_EQ(en_lienzo(), (std::pair{40.0, 1000.0}));

        // The undo, with OBS's frame (if it has not come yet) falling between
        // the group put back and its items.
        obs.recibidos.clear();
        obs.tras_pedido = [this, hecho = false](const obs::Pedido& p) mutable {
            if (!hecho && p.tipo == "SetSceneItemTransform" && p.datos->value("sceneName", "") == "Juego" &&
                p.datos->value("sceneItemId", 0) == 50) {
                hecho = true;
                reencajar();
            }
        };
        auto inst = obs::respaldo::leer_instantanea(dir / m->respaldo);
        ASSERT_TRUE(inst.ok()) << inst.error();
        auto r = correr(obs::respaldo::restaurar(*inst, obs, dir));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->fallidos, 0u);
        EXPECT_EQ(en_lienzo(), (std::pair{100.0, 50.0}));
    }
}

// A source the scene lacks: the refusal lists what is inside its groups too,
// since a source there can be asked for by name.
TEST_F(MoverEnGrupo, LaNegativaNombraLoQueHayDentroDeLosGrupos) {
    preparar();
    EXPECT_EQ(texto(correr(mover_fuente_a(obs, dir, "Juego", "texto de las redes", "derecha", 3))),
              "La escena «Juego» no tiene ninguna fuente llamada «texto de las redes». Tiene: Redes (y dentro: Icono, "
              "Texto Redes), Micro, Logo, Fondo");
}

// A cropped group: the read-back goes through the same frame as the move,
// so a frame that ignored the crop would vouch for a wrong place. Refused in
// words, nothing sent; each side of the crop alike.
TEST_F(MoverEnGrupo, UnGrupoRecortadoSeRechazaConPalabras) {
    for (const char* lado : {"cropLeft", "cropTop", "cropRight", "cropBottom"}) {
        SCOPED_TRACE(lado);
        preparar();
        grupo()[lado] = 30;
        obs.recibidos.clear();
        auto m = correr(mover_fuente_a(obs, dir, "Juego", "Texto Redes", "abajo_izquierda", 20));
        EXPECT_EQ(texto(m), "«Texto Redes» está dentro del grupo «Redes» de «Juego», y ese grupo está girado, recortado, "
                            "encajado en un marco o aplastado: no sé llevar ahí un sitio del lienzo sin equivocarme. "
                            "Puedo mover el grupo entero, u ocultarlo o mostrarlo.");
        EXPECT_EQ(cambios(), 0);
        EXPECT_EQ(en_lienzo(), (std::pair{100.0, 50.0}));
    }
}

TEST_F(Manejadores, UnRespaldoQueNoSeEscribeNoTocaNada) {
    std::ofstream(dir / "archivo") << "x";
    auto r = correr(cambiar_escena(obs, dir / "archivo", "Charla", 1));
    EXPECT_TRUE(texto(r).starts_with("No se pudo guardar el respaldo, así que no se toca nada: ")) << texto(r);
    EXPECT_EQ(obs.al_aire, "Juego");
    EXPECT_EQ(cambios(), 0);
}

TEST_F(Manejadores, VerMoverYQuitarFuentes) {
    auto v = correr(ver_fuente(obs, dir, std::nullopt, "Logo", false, 5));
    ASSERT_TRUE(v.ok()) << texto(v);
    EXPECT_EQ(v->titulo, "Logo en «Juego»");
    EXPECT_EQ(v->antes, "visible");
    EXPECT_EQ(v->despues, "oculta");
    EXPECT_TRUE(v->verificado);
    // Hidden again: nothing changes, and no receipt says it did.
    EXPECT_EQ(texto(correr(ver_fuente(obs, dir, std::nullopt, "Logo", false, 5))),
              "«Logo» ya estaba oculta en «Juego»: no he cambiado nada.");

    auto m = correr(mover_fuente(obs, dir, "Juego", "Logo", 10.4, 20.6, 6));
    ASSERT_TRUE(m.ok()) << texto(m);
    EXPECT_EQ(m->titulo, "Posición de Logo");
    EXPECT_EQ(m->antes, "101, 50");  // 100.5 rounds away from zero
    EXPECT_EQ(m->despues, "10, 21");
    EXPECT_TRUE(m->verificado);
    // Only the position travels; OBS keeps the rest of the transform.
    EXPECT_EQ(obs.escena("Juego")->items[1].transformacion["rotation"], 15.0);

    auto no = correr(mover_fuente(obs, dir, "Juego", "Nada", 1, 1, 7));
    EXPECT_EQ(texto(no), "La escena «Juego» no tiene ninguna fuente llamada «Nada». Tiene: Micro, Logo, Fondo");

    // Live on the scene on air: confirmation first, then it goes.
    obs.emitiendo = true;
    auto pide = correr(borrar_fuente(obs, dir, std::nullopt, "Logo", false, 8));
    EXPECT_EQ(pide.error().tipo, obs::TipoErrorObs::Confirmar);
    EXPECT_EQ(texto(pide), "Estás EN DIRECTO y «Juego» está al aire. Quitar «Logo» ahora se ve en tu emisión al "
                           "momento. Si aun así quieres hacerlo, confírmalo y david lo hace.");
    EXPECT_EQ(obs.escena("Juego")->items.size(), 3u);
    auto b = correr(borrar_fuente(obs, dir, std::nullopt, "Logo", true, 9));
    ASSERT_TRUE(b.ok()) << texto(b);
    EXPECT_EQ(b->titulo, "Quitar «Logo» de «Juego»");
    EXPECT_EQ(b->antes, "en «Juego»");
    EXPECT_EQ(b->despues, "quitada");
    // Another scene while live: no question.
    auto otra = correr(borrar_fuente(obs, dir, "Charla", "Logo", false, 10));
    EXPECT_TRUE(otra.ok()) << texto(otra);
}

TEST_F(Manejadores, BorrarEscena) {
    obs.emitiendo = true;
    auto vivo = correr(borrar_escena(obs, dir, "Juego", true, 1));
    EXPECT_EQ(texto(vivo), "«Juego» está al aire y estás EN DIRECTO. Cambia de escena antes: david no borra la escena "
                           "que está saliendo.");
    obs.emitiendo = false;
    auto pide = correr(borrar_escena(obs, dir, "Juego", false, 2));
    EXPECT_EQ(pide.error().tipo, obs::TipoErrorObs::Confirmar);
    EXPECT_EQ(obs.escenas.size(), 2u);

    obs.recibidos.clear();
    auto b = correr(borrar_escena(obs, dir, "Charla", false, 3));
    ASSERT_TRUE(b.ok()) << texto(b);
    EXPECT_EQ(b->antes, "en la colección");
    EXPECT_EQ(b->despues, "borrada");
    EXPECT_EQ(obs.cuantos("GetStreamStatus"), 0);  // not on air: never asks
    // OBS's list of scenes is read only once OBS says it changed: a look
    // while its window removes the scene has ended OBS.
    const auto tipos = obs.tipos();
    const auto quitada = std::find(tipos.begin(), tipos.end(), "RemoveScene");
    ASSERT_NE(quitada, tipos.end());
    ASSERT_EQ(obs.esperas_de.size(), 1u);
    EXPECT_EQ(obs.esperas_de[0].first, "SceneListChanged");
    EXPECT_EQ(obs.esperas_de[0].second, static_cast<std::size_t>(quitada - tipos.begin()) + 1);
    EXPECT_EQ(std::count(quitada, tipos.end(), "GetSceneList"), 1);

    auto unica = correr(borrar_escena(obs, dir, "Juego", true, 4));
    EXPECT_EQ(texto(unica), "«Juego» es la única escena que tienes y OBS necesita al menos una. Crea otra antes de "
                            "borrar esta.");
}

TEST_F(Manejadores, DetenerEmisionPideLaPalabra) {
    EXPECT_EQ(texto(correr(detener_emision(obs, std::string("terminar"), 1))), "No hay ninguna emisión al aire");
    obs.emitiendo = true;
    const std::string pide =
        "Esto CORTA tu directo y los espectadores lo ven caerse. No se deshace con ningún respaldo. Si estás "
        "seguro, escribe «terminar».";
    for (std::optional<std::string> mala : {std::optional<std::string>{}, std::optional<std::string>("terminar."),
                                            std::optional<std::string>("términar"), std::optional<std::string>("")}) {
        EXPECT_EQ(texto(correr(detener_emision(obs, mala, 1))), pide);
        EXPECT_TRUE(obs.emitiendo);
    }
    EXPECT_EQ(obs.cuantos("StopStream"), 0);
    for (std::string buena : {"Terminar", "TERMINAR", "  terminar "}) {
        obs.emitiendo = true;
        auto r = correr(detener_emision(obs, buena, 2));
        ASSERT_TRUE(r.ok()) << buena;
        EXPECT_EQ(*r, (Recibo{"obs.detener_emision", "Emisión", "al aire", "parada", true, "", false, 2}));
    }
}

TEST_F(Manejadores, CamaraVirtualYGrabacion) {
    auto on = correr(camara_virtual(obs, true, 1));
    ASSERT_TRUE(on.ok()) << texto(on);
    EXPECT_EQ(*on, (Recibo{"obs.camara_virtual", "Cámara virtual", "apagada", "encendida", true, "", true, 1}));
    EXPECT_EQ(texto(correr(camara_virtual(obs, true, 1))), "La cámara virtual ya está encendida");

    // An OBS without a virtual camera refuses every request about it with
    // 604: the refusal says what is missing and what to do.
    obs.codigo_rechazo = 604;
    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo.find("VirtualCam") == std::string::npos) return std::nullopt;
        return "VirtualCam is not available.";
    };
    const std::string sin = texto(correr(camara_virtual(obs, false, 1)));
    EXPECT_TRUE(sin.starts_with("Este OBS no tiene cámara virtual")) << sin;
    EXPECT_NE(sin.find("pídemelo de nuevo"), std::string::npos) << sin;
    obs.rechazar = nullptr;

    // A recording records: it is never «al aire».
    auto g = correr(iniciar_grabacion(obs, 2));
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->antes + " → " + g->despues, "parada → grabando, con el perfil «Sin título» de OBS");
    EXPECT_EQ(texto(correr(iniciar_grabacion(obs, 2))), "Ya estás grabando");
    auto d = correr(detener_grabacion(obs, 3));
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->despues, "guardada en /grabaciones/directo.mkv");
    EXPECT_TRUE(d->verificado);
    EXPECT_EQ(respaldos(), 0u);  // outputs take no snapshot
}

// OBS answers "StartStream" before the stream is up: the receipt waits for
// OBS's own event for that output, then reads the state back.
TEST_F(Manejadores, EmisionYGrabacionEsperanElEventoDeOBS) {
    obs.salida_tarda = true;
    auto e = correr(iniciar_emision(obs, 1));
    ASSERT_TRUE(e.ok()) << texto(e);
    // Every start names the profile OBS has on, read just before it.
    EXPECT_EQ(*e, (Recibo{"obs.iniciar_emision", "Emisión", "parada", "al aire, con el perfil «Sin título» de OBS",
                          true, "", true, 1}));
    auto p = correr(detener_emision(obs, std::string("terminar"), 2));
    ASSERT_TRUE(p.ok()) << texto(p);
    EXPECT_EQ(p->despues, "parada");
    EXPECT_TRUE(p->verificado);
    auto g = correr(iniciar_grabacion(obs, 3));
    ASSERT_TRUE(g.ok()) << texto(g);
    EXPECT_EQ(g->despues, "grabando, con el perfil «Sin título» de OBS");
    auto d = correr(detener_grabacion(obs, 4));
    ASSERT_TRUE(d.ok()) << texto(d);
    EXPECT_TRUE(d->verificado);
    EXPECT_EQ(obs.esperas, std::vector<std::chrono::milliseconds>(4, ESPERA_SALIDA));
    EXPECT_EQ(obs.pausas, 0);

    // OBS said "stopped" but its status read lags: read again until it agrees.
    obs.lecturas_atrasadas = 3;
    auto otra = correr(iniciar_grabacion(obs, 5));
    ASSERT_TRUE(otra.ok()) << texto(otra);
    EXPECT_TRUE(otra->verificado);
    EXPECT_EQ(obs.pausas, 3);
    obs.lecturas_atrasadas = LECTURAS_SALIDA;
    auto tarde = correr(detener_grabacion(obs, 6));
    ASSERT_TRUE(tarde.ok()) << texto(tarde);
    EXPECT_FALSE(tarde->verificado);  // told as OBS shows it, after the last read
    EXPECT_EQ(obs.pausas, 3 + LECTURAS_SALIDA - 1);
    obs.lecturas_atrasadas = 0;

    // The event of the earlier stop does not answer for the next start: an
    // output that never gets there is told as it is, after the limit.
    obs.salida_muda = true;
    auto muda = correr(iniciar_emision(obs, 7));
    ASSERT_TRUE(muda.ok()) << texto(muda);
    // Read back stopped: what it read, the likely reason, where to look.
    EXPECT_EQ(muda->despues,
              "parada, con el perfil «Sin título» de OBS: OBS dice que sigue sin emitir, pasados 10 s. Suele ser que "
              "el servidor no responde o no acepta la clave: revísalos en OBS, en Ajustes → Emisión (el «Servidor» y "
              "la «Clave de retransmisión»), mira el aviso que muestre OBS y vuelve a probar");
    EXPECT_FALSE(muda->verificado);

    // Switched since (by a plan or by hand): the receipt names the new one;
    // unread, it says so instead of naming none.
    obs.salida_muda = false;
    obs.perfil_actual = "Torneo";
    auto otro = correr(iniciar_emision(obs, 9));
    ASSERT_TRUE(otro.ok()) << texto(otro);
    EXPECT_EQ(otro->despues, "al aire, con el perfil «Torneo» de OBS");
    ASSERT_TRUE(correr(detener_emision(obs, std::string("terminar"), 10)).ok());
    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetProfileList") return "no";
        return std::nullopt;
    };
    auto ciego = correr(iniciar_grabacion(obs, 11));
    ASSERT_TRUE(ciego.ok()) << texto(ciego);
    EXPECT_EQ(ciego->despues.rfind("grabando, con el perfil que OBS tenga puesto (no pude leer cuál)", 0), 0u)
        << ciego->despues;
}

// A profile with nowhere to stream to: the start says what it lacks and where
// OBS sets it, and sends no start. A custom server that carries its key in its
// address, and a service that could not be read, start as before. The key
// itself is never part of any text.
TEST_F(Manejadores, SinServidorNiClaveNoSeEmpiezaYSeDiceDonde) {
    const std::string secreta = "live_123456_abcdefSECRETO";
    struct Caso {
        const char* nombre;
        std::optional<Json> servicio;
        std::string rechazo;  // empty: it starts
    };
    const auto con = [](const char* tipo, Json ajustes) {
        return std::optional<Json>(Json{{"streamServiceType", tipo}, {"streamServiceSettings", std::move(ajustes)}});
    };
    const std::vector<Caso> casos = {
        {"perfil nuevo: ni servidor ni clave", con("rtmp_common", {{"service", "Twitch"}, {"server", ""}, {"key", ""}}),
         "El perfil «Vacío» de OBS no tiene ni servidor ni clave de emisión, así que OBS no puede emitir. Ponlos en "
         "OBS, en Ajustes → Emisión (el «Servidor» y la «Clave de retransmisión»), o elige en OBS el perfil con el que "
         "emites, y vuelve a pedírmelo. No he empezado nada."},
        {"sin clave", con("rtmp_common", {{"service", "Twitch"}, {"server", "auto"}, {"key", "  "}}),
         "El perfil «Vacío» de OBS no tiene clave de emisión, así que OBS no puede emitir. Ponlo en OBS, en Ajustes → "
         "Emisión (el «Servidor» y la «Clave de retransmisión»), o elige en OBS el perfil con el que emites, y vuelve a "
         "pedírmelo. No he empezado nada."},
        {"sin ajustes", con("rtmp_custom", Json::object()),
         "El perfil «Vacío» de OBS no tiene servidor de emisión, así que OBS no puede emitir. Ponlo en OBS, en Ajustes "
         "→ Emisión (el «Servidor» y la «Clave de retransmisión»), o elige en OBS el perfil con el que emites, y vuelve "
         "a pedírmelo. No he empezado nada."},
        {"servidor propio con la clave en la dirección", con("rtmp_custom", {{"server", "rtmp://127.0.0.1/live/" + secreta}}), ""},
        {"con servidor y clave", con("rtmp_common", {{"server", "auto"}, {"key", secreta}}), ""},
        {"sin leer", std::nullopt, ""},
    };
    obs.perfil_actual = "Vacío";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        obs.emitiendo = false;
        obs.servicio = c.servicio;
        obs.recibidos.clear();
        auto r = correr(iniciar_emision(obs, 1));
        const auto empezadas = std::count_if(obs.recibidos.begin(), obs.recibidos.end(),
                                             [](const obs::Pedido& p) { return p.tipo == "StartStream"; });
        if (c.rechazo.empty()) {
            ASSERT_TRUE(r.ok()) << texto(r);
            EXPECT_EQ(r->despues, "al aire, con el perfil «Vacío» de OBS");
            EXPECT_EQ(empezadas, 1);
            EXPECT_EQ(r->despues.find(secreta), std::string::npos);
        } else {
            EXPECT_EQ(texto(r), c.rechazo);
            EXPECT_EQ(empezadas, 0);
            EXPECT_FALSE(obs.emitiendo);
        }
    }
    obs.emitiendo = false;
}

TEST_F(Manejadores, CambiarSalida) {
    obs.video["fpsNumerator"] = 30000;
    obs.video["fpsDenominator"] = 1001;
    auto r = correr(cambiar_salida(obs, dir, 1920, 1080, 60, 4));
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(r->antes, "1280×720 a 29 fps");
    EXPECT_EQ(r->despues, "1920×1080 a 60 fps");
    EXPECT_TRUE(r->verificado);
    EXPECT_EQ(obs.video["baseWidth"], 1920);
    EXPECT_EQ(texto(correr(cambiar_salida(obs, dir, 1921, 1080, 60, 5))),
              "No se puede sacar 1921×1080 de un lienzo de 1920×1080. Eso obligaría a cambiar la resolución base y "
              "reescalar todas tus escenas, y eso david no lo hace solo");
    EXPECT_EQ(texto(correr(cambiar_salida(obs, dir, 0, 720, 30, 5))),
              "Una resolución o unos fotogramas en cero no son un ajuste válido");
    obs.grabando = true;
    EXPECT_EQ(texto(correr(cambiar_salida(obs, dir, 1280, 720, 30, 6))),
              "Estás grabando: OBS no deja cambiar la resolución ni los FPS con una salida activa. Se cambia al acabar");
}

TEST_F(Manejadores, BitrateEnDirectoPasaPorElPerfilPuente) {
    EXPECT_EQ(texto(correr(cambiar_bitrate(obs, dir, 499, 1))),
              "499 kbps está fuera de lo razonable para emitir (500 a 50000)");
    auto fuera = correr(cambiar_bitrate(obs, dir, 6000, 1));
    ASSERT_TRUE(fuera.ok()) << texto(fuera);
    EXPECT_EQ(fuera->antes, "2500 kbps");
    EXPECT_EQ(fuera->despues, "6000 kbps (se aplica al empezar el próximo directo)");
    EXPECT_EQ(obs.cuantos("CreateProfile"), 0);

    obs.emitiendo = true;
    auto vivo = correr(cambiar_bitrate(obs, dir, 8000, 2));
    ASSERT_TRUE(vivo.ok()) << texto(vivo);
    EXPECT_EQ(vivo->despues, "8000 kbps (aplicado al directo, sin cortarlo)");
    EXPECT_EQ(obs.perfil_actual, "Sin título");
    EXPECT_EQ(obs.cuantos("CreateProfile"), 1);
    EXPECT_EQ(obs.cuantos("RemoveProfile"), 2);  // the leftover check and the clean-up

    // With the replay buffer running, the other profile would hand it the
    // bitrate too (the last gate refuses that switch): written for the next
    // stream, and the receipt says why not now.
    obs.repeticion = true;
    auto con_repeticion = correr(cambiar_bitrate(obs, dir, 7000, 2));
    ASSERT_TRUE(con_repeticion.ok()) << texto(con_repeticion);
    EXPECT_EQ(con_repeticion->despues,
              "7000 kbps (se aplica al empezar el próximo directo: con la repetición en marcha no lo aplico al directo; "
              "detén la repetición y pídemelo de nuevo si lo quieres ya)");
    EXPECT_EQ(obs.perfil["SimpleOutput/VBitrate"], "7000");
    EXPECT_EQ(obs.cuantos("CreateProfile"), 1);
    obs.repeticion = false;

    // A failure in the middle (the way back refused once) still brings the
    // user's profile back and removes the temporary one.
    int vuelta = 0;
    obs.rechazar = [&](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "SetCurrentProfile" && p.datos && (*p.datos)["profileName"] == "Sin título" && vuelta++ == 0)
            return "ocupado";
        return std::nullopt;
    };
    const int quitados = obs.cuantos("RemoveProfile");
    auto falla = correr(cambiar_bitrate(obs, dir, 9000, 3));
    EXPECT_EQ(texto(falla), "OBS rechazó la petición (código 600): ocupado");
    EXPECT_EQ(obs.perfil_actual, "Sin título");
    EXPECT_EQ(obs.cuantos("RemoveProfile"), quitados + 2);
    EXPECT_EQ(obs.recibidos.back().tipo, "RemoveProfile");
}

TEST_F(Manejadores, FuenteDelMezclador) {
    obs.entradas.push_back({"Escritorio", "pulse_output_capture"});
    prueba::EntradaM cam{"Cam frontal", "v4l2_input"};
    cam.audio = false;
    obs.entradas.push_back(cam);
    auto resolver = [&](const std::string& f) {
        auto r = correr(fuente_del_mezclador(obs, f));
        return r.ok() ? *r : r.error().mensaje;
    };
    EXPECT_EQ(resolver(" micro "), "Micro");
    EXPECT_EQ(resolver("MICRÓFONO"), "Micro");
    EXPECT_EQ(resolver("juego"), "Escritorio");
    EXPECT_EQ(resolver("escri"), "Escritorio");
    EXPECT_EQ(resolver("Logo"), "No sé a qué fuente del mezclador te refieres con «Logo». Las que tienen sonido: "
                                "Micro, Escritorio");
    obs.entradas.push_back({"Micro 2", "pulse_input_capture"});
    EXPECT_EQ(resolver("mic"), "«mic» puede ser varias: Micro, Micro 2. Las que tienen sonido: Micro, Escritorio, "
                               "Micro 2");

    auto v = correr(ajustar_volumen(obs, dir, "Escritorio", -12.5, 3));
    ASSERT_TRUE(v.ok()) << texto(v);
    EXPECT_EQ(*v, (Recibo{"audio.ajustar_volumen", "Volumen de Escritorio", "0,0 dB", "-12,5 dB", true,
                          "obs-3.json", true, 3}));
    const auto antes = respaldos();
    EXPECT_EQ(texto(correr(ajustar_volumen(obs, dir, "Micro", 0.5, 4))),
              "0,5 dB no es un volumen que acepte: van de -60 a 0 dB. Por encima de 0 OBS amplifica y satura; por "
              "debajo de -60 ya no se oye nada");
    EXPECT_EQ(respaldos(), antes);  // refused before the snapshot

    auto s = correr(silenciar_fuente(obs, dir, "Micro", true, 5));
    ASSERT_TRUE(s.ok()) << texto(s);
    EXPECT_EQ(s->despues, "silenciada");
    obs.recibidos.clear();
    EXPECT_EQ(texto(correr(silenciar_fuente(obs, dir, "Micro", true, 6))), "«Micro» ya está silenciada");
    EXPECT_EQ(obs.cuantos("SetInputMute"), 0);

    // A level set on a muted source is read back with its mute, and said.
    for (auto [r, nivel] : {std::pair{correr(ajustar_volumen(obs, dir, "Micro", -3, 7)), "-3,0 dB"},
                            std::pair{correr(mover_volumen(obs, dir, "Micro", 1, 8)), "-2,0 dB"}}) {
        ASSERT_TRUE(r.ok()) << texto(r);
        EXPECT_EQ(r->despues, std::string(nivel) + ", pero sigue silenciada: no se oye");
        EXPECT_TRUE(r->verificado);
    }
}

// A raise or a lower without a figure: a step from the level OBS reads now,
// stopped at 0 dB and -60 dB, said in the title; the receipt's level is the
// one read back.
TEST_F(Manejadores, SubirYBajarSinCifraDanUnPasoDesdeElVolumenDeObs) {
    prueba::EntradaM musica{"Música", "pulse_output_capture"};
    musica.volumen_db = -1.5;
    obs.entradas.push_back(musica);
    auto subir = correr(mover_volumen(obs, dir, "música", 3, 3));
    ASSERT_TRUE(subir.ok()) << texto(subir);
    EXPECT_EQ(*subir, (Recibo{"audio.ajustar_volumen", "Subo Música 1,5 dB, hasta 0 dB: más alto satura", "-1,5 dB",
                              "0,0 dB", true, "obs-3.json", true, 3}));
    // Already at the top: nothing sent.
    const int cambios_antes = obs.cuantos("SetInputVolume");
    EXPECT_EQ(texto(correr(mover_volumen(obs, dir, "Música", 3, 4))),
              "Ya está a 0,0 dB, lo más alto que pongo: por encima de 0 dB OBS amplifica y satura. No he cambiado nada");
    EXPECT_EQ(obs.cuantos("SetInputVolume"), cambios_antes);
    auto bajar = correr(mover_volumen(obs, dir, "Música", -3, 5));
    ASSERT_TRUE(bajar.ok()) << texto(bajar);
    EXPECT_EQ(bajar->titulo, "Bajo Música 3 dB");
    EXPECT_EQ(bajar->antes, "0,0 dB");
    EXPECT_EQ(bajar->despues, "-3,0 dB");
    EXPECT_TRUE(bajar->verificado);
}

TEST(PasoDeVolumen, SeQuedaEntreMenos60Y0) {
    struct Caso {
        double antes, paso;
        std::optional<double> objetivo;
        const char* texto;
    };
    const Caso casos[] = {
        {-10, 3, -7, "3 dB"},
        {-10, -3, -13, "3 dB"},
        {-1.5, 3, 0, "1,5 dB, hasta 0 dB: más alto satura"},
        {-58, -3, -60, "2 dB, hasta -60 dB: más bajo no se oye"},
        {-100, 3, -60, "hasta -60 dB, lo más bajo que pongo"},
        {0, 3, std::nullopt, "Ya está a 0,0 dB, lo más alto que pongo: por encima de 0 dB OBS amplifica y satura. No he cambiado nada"},
        {-100, -3, std::nullopt, "Ya está en silencio total, lo más bajo que pongo: por debajo de -60 dB ya no se oye nada. Para quitarle el sonido del todo, pídeme que la silencie. No he cambiado nada"},
        {-60, -3, std::nullopt, "Ya está a -60,0 dB, lo más bajo que pongo: por debajo de -60 dB ya no se oye nada. Para quitarle el sonido del todo, pídeme que la silencie. No he cambiado nada"},
        // OBS gives levels with more decimals than a receipt shows.
        {-6.04, 3, -3, "3 dB"},
        // Just under the floor, a step that clears it is an ordinary step.
        {-60.1, 3, -57.1, "3 dB"},
        // A step too small to show is not an end reached.
        {-20, 1e-9, std::nullopt, "Un paso de 0,000000001 dB no cambia nada que se oiga: dime cuántos dB subo o bajo. No he cambiado nada"},
        {-20, -0.04, std::nullopt, "Un paso de -0,04 dB no cambia nada que se oiga: dime cuántos dB subo o bajo. No he cambiado nada"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.antes) + " " + std::to_string(c.paso));
        const auto p = paso_de_volumen(c.antes, c.paso);
        EXPECT_EQ(p.objetivo, c.objetivo);
        EXPECT_EQ(p.texto, c.texto);
    }
}

// What the snapshot has just read (the scene on air, each scene's items, the
// inputs and which have sound) is not asked of OBS again: an action sends the
// capture's requests plus its own change and read-back, nothing more.
TEST_F(Manejadores, LasBusquedasSalenDelRespaldoRecienTomado) {
    (void)correr(obs::respaldo::capturar(obs, 1));
    const auto captura = obs.recibidos.size();
    struct Caso {
        const char* nombre;
        std::function<ResultadoRecibo()> accion;
        std::size_t propias;
    };
    const std::vector<Caso> casos = {
        {"escena", [&] { return correr(cambiar_escena(obs, dir, "Charla", 2)); }, 2},
        {"ver en la escena al aire", [&] { return correr(ver_fuente(obs, dir, std::nullopt, "Logo", false, 3)); }, 3},
        {"mover", [&] { return correr(mover_fuente(obs, dir, "Juego", "Logo", 7, 8, 4)); }, 3},
        // Its read-back is the level and the mute, which the receipt names.
        {"volumen por palabra", [&] { return correr(ajustar_volumen(obs, dir, "micro", -20, 5)); }, 4},
    };
    for (const auto& c : casos) {
        obs.recibidos.clear();
        auto r = c.accion();
        EXPECT_TRUE(r.ok()) << c.nombre << ": " << texto(r);
        EXPECT_EQ(obs.recibidos.size(), captura + c.propias) << c.nombre;
    }
}

// A given scene that the snapshot does not hold is still asked of OBS, whose
// refusal is the answer, as when every lookup went to OBS.
TEST_F(Manejadores, UnaEscenaQueElRespaldoNoTieneLaRechazaObs) {
    auto r = correr(mover_fuente(obs, dir, "Nada", "Logo", 1, 1, 1));
    EXPECT_EQ(texto(r), obs::textos::rechazada(600, "No source was found by the name of `Nada`."));
    EXPECT_EQ(cambios(), 0);
    EXPECT_EQ(respaldos(), 1u);
}

// The mixer words resolve the same on the capture's input list and mute
// probes as when asked of OBS; without an input list in the capture the
// resolution asks OBS, and its refusal is the answer.
TEST_F(Manejadores, ElMezcladorResuelveIgualConLoQueLeyoLaCaptura) {
    obs.entradas.push_back({"Escritorio", "pulse_output_capture"});
    obs.entradas.push_back({"Micro 2", "pulse_input_capture"});
    prueba::EntradaM cam{"Cam frontal", "v4l2_input"};
    cam.audio = false;
    obs.entradas.push_back(cam);
    obs::respaldo::Leido leido;
    ASSERT_TRUE(correr(obs::respaldo::capturar(obs, 1, &leido)).ok());
    ASSERT_TRUE(leido.entradas.has_value());
    auto texto_de = [](const obs::ResultadoObs<std::string>& r) { return r.ok() ? *r : r.error().mensaje; };
    for (const char* q : {"Micro", " micro 2 ", "MICRO 2", "juego", "mic", "cam", "Cam frontal", "escri", "nada", ""}) {
        const auto de_captura = texto_de(correr(fuente_del_mezclador(obs, leido, q)));
        EXPECT_EQ(de_captura, texto_de(correr(fuente_del_mezclador(obs, q)))) << q;
    }

    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetInputList") return "sin lista";
        return std::nullopt;
    };
    EXPECT_EQ(texto(correr(ajustar_volumen(obs, dir, "micro", -20, 2))), obs::textos::rechazada(600, "sin lista"));
    EXPECT_EQ(cambios(), 0);
}

}  // namespace unidad_obs_acciones_manejadores_test
