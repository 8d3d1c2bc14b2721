// The Stream Deck commands and keys: the settings file with its protected
// token, opening and closing the channel (a stop or a new token cuts the
// connections it had), and the keys against the fake OBS and the fake light.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>

#include <atomic>

#include "fakes/estudio/luz_falsa.hpp"
#include "lib/ajustes_deck.hpp"
#include "lib/base/archivos.hpp"
#include "lib/eventos.hpp"
#include "nube/secreto.hpp"
#include "obs/comandos.hpp"
#include "obs/deck/deck.hpp"
#include "obs/deck/comandos.hpp"
#include "plataforma/caja_secreta.hpp"
#include "plataforma/servidor_tuberia.hpp"
#include "soporte/comandos_obs_falso.hpp"

namespace unidad_obs_deck_test {

namespace {

using nlohmann::json;

class ClienteDeck {
public:
    explicit ClienteDeck(const std::string& ruta) : s_(std::make_unique<QLocalSocket>()) {
        s_->connectToServer(QString::fromStdString(ruta));
        EXPECT_TRUE(s_->waitForConnected(60000));
    }
    std::optional<json> pedir(const std::string& token, const std::string& accion) {
        enviar(1, token, accion);
        return leer();
    }
    bool cortado() {
        prueba::hasta([&] { return s_->state() != QLocalSocket::ConnectedState; });
        return true;
    }
    // One line out, without waiting for its reply.
    void enviar(std::uint64_t id, const std::string& token, const std::string& accion, json parametros = nullptr) {
        json j{{"id", id}, {"token", token}, {"accion", accion}};
        if (!parametros.is_null()) j["parametros"] = std::move(parametros);
        const std::string linea = j.dump() + "\n";
        s_->write(linea.data(), static_cast<qint64>(linea.size()));
        s_->flush();
    }
    // The next reply line, whichever request it answers.
    std::optional<json> leer() {
        prueba::hasta([&] {
            if (s_->bytesAvailable() > 0) buffer_ += s_->readAll().toStdString();
            return buffer_.find('\n') != std::string::npos || s_->state() != QLocalSocket::ConnectedState;
        });
        const auto lf = buffer_.find('\n');
        if (lf == std::string::npos) return std::nullopt;
        auto j = json::parse(buffer_.substr(0, lf));
        buffer_.erase(0, lf + 1);
        return j;
    }

private:
    std::unique_ptr<QLocalSocket> s_;
    std::string buffer_;
};

class Deck : public prueba::ComandosObsFalso {
protected:
    std::shared_ptr<obs::deck::EstadoDeck> deck;
    std::string nombre;

    void registrar() override {
        obs::comandos::registrar(tabla, estados);
        obs::deck::registrar(tabla, estados);
        deck = estados.de<obs::deck::EstadoDeck>();
        static std::atomic<int> n{0};
        nombre = "david-streamdeck-deck-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
        deck->nombre_tuberia = nombre;
    }
    void TearDown() override {
        prueba::correr(deck->ranura.apagar());
        prueba::vaciar_eventos();
        ComandosObsFalso::TearDown();
    }
    lib::Respuesta orden(const std::string& comando, json args = json::object()) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr);
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        if (c->clase == lib::Clase::Sincrona) return c->sincrono(lib::Llamada{comando, *leidos, &estados});
        return prueba::correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}));
    }
    std::string ruta() { return plataforma::ruta_servidor_tuberia(nombre).valor(); }
    std::filesystem::path archivo() { return lib::ruta_ajustes_deck(); }
    std::string token() { return (*orden("streamdeck_ver_token"))["token"].get<std::string>(); }
};

TEST_F(Deck, AntesDeEncenderNadaSeEscribe) {
    auto r = orden("streamdeck_estado");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)["encendido"], false);
    EXPECT_EQ((*r)["token"], "");
    EXPECT_TRUE((*r)["luz"].is_null());
    EXPECT_EQ((*r)["acciones"], (json{"escena", "clip", "micro", "luz", "estado"}));
    EXPECT_EQ((*r)["hayToken"], false);
    EXPECT_FALSE(std::filesystem::exists(archivo()));
    EXPECT_FALSE(orden("streamdeck_ver_token").ok());
}

TEST_F(Deck, ElTokenSeGuardaProtegidoYSoloSeMuestraSiSePide) {
    auto r = orden("streamdeck_encender");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)["encendido"], true);
    EXPECT_EQ((*r)["token"], "");  // the status never carries it
    const std::string t = token();
    ASSERT_EQ(t.size(), 64u);
    const std::string texto = lib::leer_archivo(archivo()).valor();
    EXPECT_EQ(texto.find(t), std::string::npos) << "the token is never in clear";
    auto j = json::parse(texto);
    ASSERT_TRUE(j["token"].is_string());
    EXPECT_EQ(nube::leer_secreto(j["token"].get<std::string>()).valor(), t);
    EXPECT_EQ(texto.substr(0, 17), "{\n  \"encendido\": ");
    EXPECT_EQ(texto.back(), '}');
    EXPECT_TRUE(lib::leer_ajustes_deck(archivo()).encendido);  // the launch reader agrees

    // The channel serves with it; without OBS every OBS key says so, and the
    // press reaches the front end as an event.
    std::vector<std::pair<std::string, json>> eventos;
    lib::fijar_receptor_eventos([&](std::string e, json c) { eventos.emplace_back(std::move(e), std::move(c)); });
    ClienteDeck cli(ruta());
    auto a = cli.pedir(t, "clip");
    ASSERT_TRUE(a);
    EXPECT_EQ((*a)["mensaje"], "david no está conectado a OBS");
    lib::fijar_receptor_eventos(nullptr);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].first, "david://streamdeck");
    EXPECT_EQ(eventos[0].second["accion"], "clip");
    EXPECT_EQ(eventos[0].second["ok"], false);
    EXPECT_EQ((*cli.pedir("otro", "clip"))["mensaje"], "Token incorrecto: cópialo otra vez desde david");

    // Switching on again keeps the one server and the same token.
    ASSERT_TRUE(orden("streamdeck_encender").ok());
    EXPECT_EQ(token(), t);
    EXPECT_EQ((*orden("streamdeck_estado"))["ultimas"].size(), 1u);
}

TEST_F(Deck, UnTokenNuevoCortaLoQueAbrioElViejo) {
    ASSERT_TRUE(orden("streamdeck_encender").ok());
    const std::string viejo = token();
    ClienteDeck antes(ruta());
    ASSERT_TRUE(antes.pedir(viejo, "estado"));
    auto r = orden("streamdeck_nuevo_token");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)["encendido"], true);
    EXPECT_TRUE(antes.cortado());
    const std::string nuevo = token();
    EXPECT_NE(nuevo, viejo);
    ClienteDeck despues(ruta());
    EXPECT_EQ((*despues.pedir(viejo, "clip"))["mensaje"], "Token incorrecto: cópialo otra vez desde david");
    ClienteDeck otra(ruta());  // the first one is braked now
    EXPECT_EQ((*otra.pedir(nuevo, "clip"))["mensaje"], "david no está conectado a OBS");
}

TEST_F(Deck, NuevoTokenConElCanalApagadoNoLoEnciende) {
    auto r = orden("streamdeck_nuevo_token");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)["encendido"], false);
    EXPECT_EQ(token().size(), 64u);
    EXPECT_FALSE(lib::leer_ajustes_deck(archivo()).encendido);
}

TEST_F(Deck, ApagarCortaLasConexionesYGuardaApagado) {
    ASSERT_TRUE(orden("streamdeck_encender").ok());
    ClienteDeck cli(ruta());
    ASSERT_TRUE(cli.pedir(token(), "estado"));
    auto r = orden("streamdeck_apagar");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)["encendido"], false);
    EXPECT_TRUE(cli.cortado());
    EXPECT_FALSE(lib::leer_ajustes_deck(archivo()).encendido);
    prueba::hasta([&] { return !deck->ranura.llena(); });
    EXPECT_EQ((*orden("streamdeck_apagar"))["encendido"], false);
    // And it comes up again at once.
    EXPECT_TRUE(orden("streamdeck_encender").ok());
}

TEST_F(Deck, OtroProgramaConElNombre) {
    auto otro = plataforma::abrir_servidor_tuberia(nombre);
    ASSERT_TRUE(otro.ok());
    auto r = orden("streamdeck_encender");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No se pudo abrir el canal con el Stream Deck: otro programa lo está usando");
    EXPECT_TRUE(lib::leer_ajustes_deck(archivo()).encendido);  // the next start tries again
    EXPECT_EQ((*orden("streamdeck_estado"))["encendido"], false);
}

TEST_F(Deck, UnTokenMalGuardadoSeRehaceAlAbrir) {
    for (const std::string& guardado :
         {nube::guardar_secreto(std::string(63, 'a')).valor(), std::string(64, 'b') /* in clear: never used */}) {
        json j = {{"encendido", false}, {"token", guardado}, {"luz", nullptr}};
        ASSERT_TRUE(lib::escribir_archivo_atomico(archivo(), j.dump()).ok());
        ASSERT_TRUE(orden("streamdeck_encender").ok());
        const std::string t = token();
        EXPECT_EQ(t.size(), 64u);
        EXPECT_NE(t, std::string(64, 'b'));
        ASSERT_TRUE(orden("streamdeck_apagar").ok());
        prueba::vaciar_eventos();  // the old run lets the pipe go
    }
}

// The launch step opens the channel only from a usable file: an `encendido`
// true beside no token, a token of the wrong type, a key given twice or the
// values in an array leave it off.
TEST_F(Deck, SoloUnArchivoUtilEnciendeAlArrancar) {
    struct Caso {
        const char* texto;
        bool encendido;
    };
    for (const Caso& c : {
             Caso{R"({"encendido":true,"token":"","luz":null})", true},  // opening makes the token
             Caso{R"({"encendido":true,"token":"x","otra":[1]})", true},
             Caso{R"({"encendido":true})", false},
             Caso{R"({"encendido":true,"token":5})", false},
             Caso{R"({"encendido":true,"token":null})", false},
             Caso{R"({"encendido":false,"encendido":true,"token":"x"})", false},
             Caso{R"({"encendido":true,"token":"x","token":"y"})", false},
             Caso{R"({"encendido":"true","token":"x"})", false},
             Caso{R"({"encendido":true,"token":"x","luz":5})", false},
             Caso{R"({"encendido":true,"token":"x"} {})", false},
             Caso{R"([true,"x",null,1])", false},
             Caso{R"([true])", false},
             // The record is an object: the same values in an array are not it.
             Caso{R"([true,""])", false},
             Caso{R"([true,"x",null])", false},
         }) {
        ASSERT_TRUE(lib::escribir_archivo_atomico(archivo(), c.texto).ok());
        EXPECT_EQ(lib::leer_ajustes_deck(archivo()).encendido, c.encendido) << c.texto;
    }
    // The light saved from the studio into no file, or into one the reader
    // does not use, is read back, and the channel stays as the reader had it.
    for (const char* antes : {"", R"({"encendido":true})", R"([true,"x"])"}) {
        std::filesystem::remove(archivo());
        if (*antes) {
            ASSERT_TRUE(lib::escribir_archivo_atomico(archivo(), antes).ok());
        }
        const bool encendido = lib::leer_ajustes_deck(archivo()).encendido;
        ASSERT_TRUE(lib::guardar_luz_deck(archivo(), "192.168.1.7").ok()) << antes;
        EXPECT_EQ(lib::leer_ajustes_deck(archivo()).luz, "192.168.1.7") << antes;
        EXPECT_EQ(lib::leer_ajustes_deck(archivo()).encendido, encendido) << antes;
    }
}

// A token that is there but cannot be opened (the protected store's key is
// not a file david can read) is not "no token yet".
TEST_F(Deck, TokenConElAlmacenIlegible) {
    ASSERT_TRUE(orden("streamdeck_encender").ok());
    ASSERT_EQ(token().size(), 64u);
    const auto clave = plataforma::ruta_clave_secretos();
    std::filesystem::remove(clave);
    ASSERT_EQ(::mkfifo(clave.c_str(), 0600), 0);
    auto r = orden("streamdeck_ver_token");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().get<std::string>().find("no puedo leer el almacén protegido"), std::string::npos) << r.error();
    std::filesystem::remove(clave);
}

TEST_F(Deck, GuardarLuz) {
    auto r = orden("streamdeck_guardar_luz", {{"direccion", "  http://192.168.1.50:9123/ "}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)["luz"], "192.168.1.50");
    EXPECT_EQ(lib::leer_ajustes_deck(archivo()).luz, "192.168.1.50");
    r = orden("streamdeck_guardar_luz", {{"direccion", "http://"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(lib::leer_ajustes_deck(archivo()).luz, "192.168.1.50");  // unchanged
    r = orden("streamdeck_guardar_luz", {{"direccion", "   "}});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE((*r)["luz"].is_null());
    EXPECT_TRUE(orden("streamdeck_guardar_luz", {{"direccion", nullptr}}).ok());
}

// ---- The keys ----

streamdeck::AccionDeck tecla(streamdeck::AccionDeck::Tipo t, std::string escena = {}) { return {t, std::move(escena)}; }
using T = streamdeck::AccionDeck::Tipo;

TEST_F(Deck, TeclasDeObsSinConexion) {
    for (T t : {T::Escena, T::Clip, T::Micro, T::Estado}) {
        auto r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(t, "Juego"), obs::deck::puerta_luz_real()));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.mensaje, "david no está conectado a OBS");
    }
}

// The scene key for the scene already on air: it is on air, as the key asks;
// nothing is sent and no history line claims a change.
TEST_F(Deck, TeclaDeLaEscenaQueYaEstaAlAire) {
    prueba::ObsFalso f({.estricto = false});
    f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"},
                                 {"scenes", json::array({{{"sceneName", "Juego"}, {"sceneIndex", 0}}})}});
    f.responder("GetSceneItemList", {{"sceneItems", json::array()}});
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    conectar(f);
    auto r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Escena, "Juego"), obs::deck::puerta_luz_real()));
    EXPECT_TRUE(r.ok) << r.mensaje;
    EXPECT_EQ(r.mensaje, "Escena al aire: Juego");
    for (const auto& p : f.pedidos()) EXPECT_NE(p.tipo, "SetCurrentProgramScene");
}

// A scene key pressed on the plugin's one connection while a clip key waits
// for OBS's word that it saved: the scene goes on air and its key is
// answered first; OBS says it saved only after that, and the clip's answer
// comes second. Judged by the order of the replies: a connection answered
// one request at a time, or a clip that held the link to OBS for its whole
// wait, would answer the clip first (once its wait ran out) or never.
TEST_F(Deck, UnaTeclaDeEscenaDuranteUnClipSeContestaAntesDeQueAcabe) {
    prueba::ObsFalso f({.estricto = false});
    std::string al_aire = "Juego";
    f.al_pedir("GetSceneList", [&](prueba::SesionFalsa&, const prueba::Pedido&) {
        return prueba::Respuesta::ok({{"currentProgramSceneName", al_aire},
                                      {"scenes", json::array({{{"sceneName", "Juego"}, {"sceneIndex", 1}},
                                                              {{"sceneName", "Charla"}, {"sceneIndex", 0}}})}});
    });
    f.al_pedir("SetCurrentProgramScene", [&](prueba::SesionFalsa&, const prueba::Pedido& p) {
        al_aire = p.datos.value_or(json::object()).value("sceneName", "");
        return prueba::Respuesta::ok_sin_datos();
    });
    f.responder("GetSceneItemList", {{"sceneItems", json::array()}});
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    f.responder("GetReplayBufferStatus", {{"outputActive", true}});
    f.responder("GetLastReplayBufferReplay", {{"savedReplayPath", "/clips/anterior.mkv"}});
    bool guardando = false;
    f.al_pedir("SaveReplayBuffer", [&](prueba::SesionFalsa&, const prueba::Pedido&) {
        guardando = true;
        return prueba::Respuesta::ok_sin_datos();
    });
    conectar(f);
    const std::filesystem::path clip = dir / "Replay nuevo.mkv";
    ASSERT_TRUE(lib::escribir_archivo_atomico(clip, "clip").ok());
    ASSERT_TRUE(orden("streamdeck_encender").ok());
    const std::string t = token();

    ClienteDeck cli(ruta());
    cli.enviar(1, t, "clip");
    prueba::hasta([&] { return guardando; });
    ASSERT_TRUE(guardando);
    cli.enviar(2, t, "escena", {{"escena", "Charla"}});
    const auto primera = cli.leer();
    ASSERT_TRUE(primera);
    EXPECT_EQ((*primera)["id"], 2) << *primera;
    EXPECT_EQ((*primera)["mensaje"], "Escena al aire: Charla") << *primera;
    EXPECT_EQ(al_aire, "Charla");

    f.sesion()->evento("ReplayBufferSaved", {{"savedReplayPath", clip.string()}});
    const auto segunda = cli.leer();
    ASSERT_TRUE(segunda);
    EXPECT_EQ((*segunda)["id"], 1) << *segunda;
    EXPECT_EQ((*segunda)["mensaje"], "guardado en " + clip.string()) << *segunda;
}

TEST_F(Deck, MicroYEstado) {
    prueba::ObsFalso f;
    bool silenciado = true;
    f.responder("GetInputList",
                {{"inputs", json::array({{{"inputName", "Escritorio"}, {"inputKind", "pulse_output_capture"}},
                                         {{"inputName", "Mic"}, {"inputKind", "pulse_input_capture"}}})}});
    f.al_pedir("ToggleInputMute", [&](prueba::SesionFalsa&, const prueba::Pedido& p) {
        EXPECT_EQ(p.datos.value_or(json())["inputName"], "Mic");
        silenciado = !silenciado;
        return prueba::Respuesta::ok({{"inputMuted", silenciado}});
    });
    f.al_pedir("GetInputMute", [&](prueba::SesionFalsa&, const prueba::Pedido&) {
        return prueba::Respuesta::ok({{"inputMuted", silenciado}});
    });
    f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"}, {"scenes", json::array()}});
    conectar(f);
    auto r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Micro), obs::deck::puerta_luz_real()));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mensaje, "Micro activo");
    EXPECT_EQ(r.estado->dump(), R"({"microSilenciado":false})");
    r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Estado), obs::deck::puerta_luz_real()));
    EXPECT_EQ(r.mensaje, "ok");
    EXPECT_EQ(r.estado->dump(), R"({"escena":"Juego","microSilenciado":false})");

    // Without any capture input: "estado" still answers, with null.
    f.responder("GetInputList", {{"inputs", json::array()}});
    r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Estado), obs::deck::puerta_luz_real()));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.estado->dump(), R"({"escena":"Juego","microSilenciado":null})");
    r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Micro), obs::deck::puerta_luz_real()));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.estado);
}

TEST_F(Deck, LuzSinObsYSinLuz) {
    prueba::LuzFalsa luz;
    luz.luces[0].on = 1;
    luz.luces[0].brightness = 37;
    luz.luces[0].temperature = 250;
    const std::string url = luz.url();
    obs::deck::PuertaLuz puerta{[url](std::string) { return estudio::elgato::leer_en(url); },
                          [url](std::string, estudio::elgato::Luz l) { return estudio::elgato::poner_en(url, l); }};
    auto r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Luz), puerta));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensaje, "No hay ninguna luz Elgato configurada en david");

    ASSERT_TRUE(orden("streamdeck_guardar_luz", {{"direccion", "192.168.1.50"}}).ok());
    r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Luz), puerta));
    EXPECT_TRUE(r.ok) << r.mensaje;
    EXPECT_EQ(r.mensaje, "Luz apagada");
    EXPECT_FALSE(r.estado);
    EXPECT_EQ(luz.luces[0].on, 0);
    EXPECT_EQ(luz.luces[0].brightness, 37);
    EXPECT_EQ(luz.luces[0].temperature, 250);
    r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Luz), puerta));
    EXPECT_EQ(r.mensaje, "Luz encendida");
    luz.luces.clear();
    r = prueba::correr(obs::deck::ejecutar_deck(estado->conexion, tecla(T::Luz), puerta));
    EXPECT_EQ(r.mensaje, "La luz no dijo cómo está");
}

// Two light presses in a row, the second before the first has ended: each
// toggles the light, so it ends as it began.
QCoro::Task<std::pair<streamdeck::ResultadoTecla, streamdeck::ResultadoTecla>> dos_a_la_vez(
    QCoro::Task<streamdeck::ResultadoTecla> a, QCoro::Task<streamdeck::ResultadoTecla> b) {
    auto ra = co_await std::move(a);
    auto rb = co_await std::move(b);
    co_return std::pair{std::move(ra), std::move(rb)};
}

TEST_F(Deck, DosTeclasDeLuzSeguidasCambianLaLuzDosVeces) {
    prueba::LuzFalsa luz;
    luz.luces[0].on = 1;
    const std::string url = luz.url();
    obs::deck::PuertaLuz puerta{[url](std::string) { return estudio::elgato::leer_en(url); },
                                [url](std::string, estudio::elgato::Luz l) { return estudio::elgato::poner_en(url, l); }};
    ASSERT_TRUE(orden("streamdeck_guardar_luz", {{"direccion", "192.168.1.50"}}).ok());
    // Both started before either is awaited.
    auto primera = obs::deck::ejecutar_deck(estado->conexion, tecla(T::Luz), puerta);
    auto segunda = obs::deck::ejecutar_deck(estado->conexion, tecla(T::Luz), puerta);
    auto [a, b] = prueba::correr(dos_a_la_vez(std::move(primera), std::move(segunda)));
    EXPECT_EQ(a.mensaje, "Luz apagada");
    EXPECT_EQ(b.mensaje, "Luz encendida");
    EXPECT_EQ(luz.luces[0].on, 1);
}

}  // namespace

namespace {

// At launch a failure is only printed to the standard error stream.
TEST_F(Deck, AlArrancarUnFalloSoloSeImprime) {
    const auto carpeta = archivo().parent_path();
    std::filesystem::remove_all(carpeta);
    ASSERT_TRUE(lib::escribir_archivo_atomico(carpeta, "no es una carpeta").ok());
    testing::internal::CaptureStderr();
    prueba::correr(obs::deck::arrancar_puente_deck(estado->conexion, deck));
    const std::string salida = testing::internal::GetCapturedStderr();
    EXPECT_EQ(salida.rfind("david: no se pudo abrir el puente con Stream Deck: No se pudieron guardar los ajustes: ", 0), 0u)
        << salida;
    EXPECT_EQ(salida.back(), '\n');
}

}  // namespace

}  // namespace unidad_obs_deck_test
