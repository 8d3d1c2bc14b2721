// A streamer's first hour with the program, against the harness's real OBS
// holding a streamer's own collection (scenes "Inicio", "Juego", "Charla",
// "Pausa"; "Cámara", "Música", "Micrófono"), asserting on what the streamer
// sees. The hour is a list of steps, one test each, played in the order they
// are written on one program and one OBS; each step starts from where the one
// before left the page, so a new step goes in where the hour reaches it:
//
//   1. connects through the form and sees the collection's scenes;
//   2. opens the actions: every picker lists OBS's own names;
//   3. sends a form with a missing value (told in Spanish next to the field,
//      nothing sent), then puts a scene on air from a picker: a receipt that
//      OBS confirms, and OBS really shows that scene;
//   4. clicks a scene in the OBS tab: it goes on air, with its receipt;
//   5. asks david in words for a scene: the card names its fields in words,
//      its button says what it does, and the receipt comes back;
//   6. asks david's AI (the fake model proxy) and gets a plan whose OBS
//      step says in words what it does;
//   7. types a wrong port: told as a wrong address, not as OBS's safe mode;
//      then connects again;
//   8. reads the studio devices it does not have: told in words;
//   9. starts the stream from the actions (to the harness's loopback ingest):
//      «Arrancando…» while OBS gets there, a receipt that OBS confirms, the
//      live bar EN DIRECTO; ends it with the typed word: confirmed too, and
//      the bar back at «Sin emitir»;
//  10. OBS frozen (SIGSTOP): the bar says «OBS no responde» within seconds,
//      and OBS answering again once it runs (SIGCONT);
//  11. puts a scene on air, hides a source, then undoes the older change:
//      told first that the later one goes back too, OBS untouched until the
//      click; then what really changed comes first in the result;
//  12. opens the whole set-up in the «Montaje» tab: this OBS (no browser
//      source, game capture or DirectShow camera) would get five empty
//      scenes, so it is told so before anything is made, and a double click
//      on «Montar en OBS» makes nothing: OBS has the scenes it had;
//  13. reads every view at 320×400 and 1920×1080: no internal name in any
//      view's text (screenshots in the build folder's capturas/).
//
// Every step also checks the text on screen for internal names when it ends.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <functional>

#include "fakes/modelo/modelo_falso.hpp"
#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

const char* const ESCENAS[] = {"Inicio", "Juego", "Charla", "Pausa"};

// OBS's kind ids of sources and filters, except where the program's own text
// for a layer or filter this OBS lacks names the kind it needed.
const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b(?! no existe en este OBS\)))",
};

class PrimeraHora : public prueba::hora::HoraConModelo {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        HoraConModelo::SetUpTestSuite();
    }

    // The texts of the options of a picker in one action's form.
    static json opciones(const std::string& accion, const std::string& nombre) {
        return valor("[...document.querySelectorAll(" +
                     pg::js_texto(".accion[data-id=\"" + accion + "\"] select[name=" + nombre + "] option") +
                     ")].map((o) => o.value).filter((v) => v !== '')");
    }

    // Clicks the button whose words are `texto` once it takes a click and
    // waits, in the page, until it says `en_curso`: true, or what it said
    // instead.
    static json pulsar_y_ver(const std::string& selector, const std::string& texto, const std::string& en_curso) {
        return valor("(async () => { const espera = () => new Promise((r) => setTimeout(r, 5));"
                     " let hasta = performance.now() + 50000, b;"
                     " while (!(b = " + pg::con_texto(selector, texto) + ".find(" + pg::USABLE + "))) {"
                     " if (performance.now() > hasta) return 'no está el botón'; await espera(); }"
                     " b.click(); hasta = performance.now() + 50000;"
                     " while (performance.now() < hasta) { if (b.textContent.trim() === " + pg::js_texto(en_curso) +
                     ") return true; await espera(); }"
                     " return b.textContent; })()");
    }
    static std::string texto(const std::string& selector) {
        const json t = valor("document.querySelector(" + pg::js_texto(selector) + ")?.textContent ?? null");
        return t.is_string() ? t.get<std::string>() : "(no está " + selector + ")";
    }
    // The receipt under `raiz` once it is there: {verificado, cambio, estado}.
    static json recibo(const std::string& raiz) {
        const std::string r = raiz + " .recibo";
        if (!hay("!!document.querySelector(" + pg::js_texto(r) + ")", 60s)) return nullptr;
        return valor("(() => { const r = document.querySelector(" + pg::js_texto(r) + ");"
                     " return {verificado: r.dataset.verificado, cambio: r.querySelector('.cambio').textContent,"
                     " estado: r.querySelector('.estado').textContent}; })()");
    }
    static bool barra_en(const std::string& estado, std::chrono::milliseconds limite = 60s) {
        return hay("document.querySelector('[data-barra-vivo]')?.dataset.estado === " + pg::js_texto(estado), limite);
    }
    static bool emitiendo() {
        const json s = obs->exigir("GetStreamStatus");
        return s.is_object() && s.value("outputActive", false);
    }
    struct AlSalir {
        std::function<void()> hacer;
        ~AlSalir() { hacer(); }
    };
};

TEST_F(PrimeraHora, Paso1_ConectaYVeLasEscenasDeSuColeccion) {
    ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
    ASSERT_TRUE(hay("[...document.querySelectorAll('.escenas .fila-escena .nombre')].map((n) => n.textContent)"
                    ".includes('Pausa')"));
    const json nombres = valor("[...document.querySelectorAll('.escenas .fila-escena .nombre')].map((n) => n.textContent)");
    for (const char* e : ESCENAS) EXPECT_NE(std::find(nombres.begin(), nombres.end(), e), nombres.end()) << e;
    EXPECT_EQ(valor("document.querySelector('.escenas li.programa .nombre').textContent"), "Inicio");
}

TEST_F(PrimeraHora, Paso2_LosSelectoresListanLosNombresDeObs) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
    // «Pídeselo a david» leads the view.
    ASSERT_TRUE(hay("!!document.querySelector('.accion[data-id=\"obs.cambiar_escena\"] select[name=escena] option[value=\"Pausa\"]')"));
    EXPECT_EQ(valor("document.querySelector('.vista-acciones .tarjeta h2').textContent"), "Pídeselo a david");
    const json escenas = opciones("obs.cambiar_escena", "escena");
    for (const char* e : ESCENAS) EXPECT_NE(std::find(escenas.begin(), escenas.end(), e), escenas.end()) << e;

    // The sources of the scene picked in the same form.
    ASSERT_TRUE(pg::elegir(*programa, ".accion[data-id=\"obs.ver_fuente\"]", "escena", "Charla"));
    ASSERT_TRUE(hay("document.querySelectorAll('.accion[data-id=\"obs.ver_fuente\"] select[name=fuente] option').length > 1"));
    EXPECT_EQ(opciones("obs.ver_fuente", "fuente"), json::array({"Música", "Micrófono"}));
    ASSERT_TRUE(pg::elegir(*programa, ".accion[data-id=\"obs.ver_fuente\"]", "escena", "Juego"));
    ASSERT_TRUE(hay("JSON.stringify([...document.querySelectorAll('.accion[data-id=\"obs.ver_fuente\"] select[name=fuente] option')]"
                    ".map((o) => o.value)) === '[\"\",\"Cámara\"]'"));

    // The sources with sound, from OBS's mixer.
    ASSERT_TRUE(hay("document.querySelectorAll('.accion[data-id=\"audio.ajustar_volumen\"] select[name=fuente] option').length > 1"));
    const json sonido = opciones("audio.ajustar_volumen", "fuente");
    for (const char* s : {"Micrófono", "Música"}) EXPECT_NE(std::find(sonido.begin(), sonido.end(), s), sonido.end()) << s;
    EXPECT_EQ(std::find(sonido.begin(), sonido.end(), "Cámara"), sonido.end());
}

TEST_F(PrimeraHora, Paso3_UnFormularioIncompletoLoDiceYUnaEscenaElegidaSaleAlAireConSuRecibo) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
    const std::string tarjeta = ".accion[data-id=\"obs.cambiar_escena\"]";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(tarjeta + " select[name=escena] option[value=\"Juego\"]") + ")"));
    ASSERT_TRUE(pg::pulsar(*programa, tarjeta + " button.hacer", "Poner al aire"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(tarjeta + " .error-campo") + ")", 60s));
    EXPECT_EQ(valor("document.querySelector(" + pg::js_texto(tarjeta + " .error-campo") + ").textContent"),
              "Elige la escena que quieres poner al aire.");
    EXPECT_EQ(al_aire(), "Inicio");

    ASSERT_TRUE(pg::elegir(*programa, tarjeta, "escena", "Juego"));
    ASSERT_TRUE(pg::pulsar(*programa, tarjeta + " button.hacer", "Poner al aire"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(tarjeta + " .recibo") + ")"));
    EXPECT_EQ(valor("document.querySelector(" + pg::js_texto(tarjeta + " .recibo") + ").innerText"),
              "Escena al aire\nInicio → Juego\ncomprobado en OBS");
    EXPECT_EQ(al_aire(), "Juego");
}

TEST_F(PrimeraHora, Paso4_PulsarUnaEscenaEnLaVistaObsLaPoneAlAire) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    ASSERT_TRUE(hay("document.querySelector('.escenas li.programa .nombre')?.textContent === 'Juego'"));
    ASSERT_TRUE(pg::pulsar(*programa, ".escenas .fila-escena", "Charla"));
    ASSERT_TRUE(hay("!!document.querySelector('.recibo-con-deshacer .recibo')"));
    EXPECT_EQ(valor("document.querySelector('.recibo-con-deshacer .recibo').innerText"),
              "Escena al aire\nJuego → Charla\ncomprobado en OBS");
    EXPECT_EQ(al_aire(), "Charla");
    EXPECT_TRUE(hay("document.querySelector('.escenas li.programa .nombre')?.textContent === 'Charla'"));
}

TEST_F(PrimeraHora, Paso5_PideUnaEscenaConPalabrasYLaTarjetaLaPoneAlAire) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
    ASSERT_TRUE(pg::escribir(*programa, ".chat-acciones input[name=mensaje]", "pon pausa"));
    ASSERT_TRUE(pg::pulsar(*programa, ".chat-acciones button", "Pedir"));
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan, .chat-acciones .negativa, .chat-acciones .error')"));
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan')", 60s))
        << valor("document.querySelector('.chat-acciones').innerText").dump();
    EXPECT_EQ(valor("[...document.querySelectorAll('.chat-acciones .argumentos dt')].map((d) => d.textContent)"),
              json::array({"Escena"}));
    EXPECT_EQ(valor("document.querySelector('.chat-acciones .argumentos dd').textContent"), "Pausa");
    ASSERT_TRUE(pg::pulsar(*programa, ".chat-acciones button.hacer", "Poner al aire"))
        << valor("document.querySelector('.chat-acciones').innerText").dump();
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .recibo')"));
    EXPECT_EQ(valor("document.querySelector('.chat-acciones .recibo').innerText"),
              "Escena al aire\nCharla → Pausa\ncomprobado en OBS");
    EXPECT_EQ(al_aire(), "Pausa");
}

TEST_F(PrimeraHora, Paso6_LaConversacionProponeUnPlanEnPalabras) {
    // david's AI (the fake model proxy) looks at OBS and proposes a plan
    // whose step is an OBS request: the card says what it does.
    modelo->guion(prueba::GuionModelo::flujo(prueba::respuesta_herramientas(
        "claude-sonnet-5", "",
        {{"p", "proponer_plan",
          {{"titulo", "Pasar a la escena de juego"},
           {"mensaje", "Te pongo la escena de juego; dime si lo hago."},
           {"pasos", json::array({{{"que", "Poner «Juego» al aire"},
                                   {"tipo", "obs"},
                                   {"peticion", "SetCurrentProgramScene"},
                                   {"datos", {{"sceneName", "Juego"}}}}})}}}})));
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Conversación"));
    ASSERT_TRUE(hay("!!document.querySelector('.escribir textarea') && !document.querySelector('.charla .abriendo')"));
    ASSERT_TRUE(pg::escribir(*programa, ".escribir textarea", "ponme la escena de juego"));
    ASSERT_TRUE(pg::pulsar(*programa, ".escribir button", "Enviar"));
    ASSERT_TRUE(hay("!!document.querySelector('.tarjeta.plan .pasos li')", 60s))
        << valor("document.querySelector('.charla').innerText").dump();
    EXPECT_EQ(valor("document.querySelector('.tarjeta.plan .paso .cambia').textContent"), "Cambia la escena al aire");
    // The request's own name is nowhere on the card, not even behind «detalles».
    EXPECT_EQ(valor("document.querySelector('.tarjeta.plan').textContent.includes('SetCurrentProgramScene')"), false);
}

TEST_F(PrimeraHora, Paso7_UnPuertoEquivocadoSeDiceComoDireccionEquivocada) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    ASSERT_TRUE(hay("!!document.querySelector('.conexion')"));
    ASSERT_TRUE(pg::pulsar(*programa, ".conexion button", "Desconectar"));
    const prueba::PuertoMuerto muerto;
    const std::string otra = muerto.url();
    const std::string dicho = "OBS está abierto, pero en " + otra + " no contesta nadie";
    ASSERT_TRUE(pg::enviar_conexion(*programa, otra, real->contrasena));
    // Said where the page says why it is not connected, while it keeps trying.
    ASSERT_TRUE(hay("document.querySelector('.conexion').innerText.includes(" + pg::js_texto(dicho) + ")", 60s))
        << valor("document.querySelector('.conexion').innerText").dump();
    EXPECT_EQ(valor("document.querySelector('.conexion').innerText.includes('modo seguro')"), false);
    pg::pulsar(*programa, ".conexion button", "Dejar de intentar");
    ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
}

TEST_F(PrimeraHora, Paso8_LosAparatosQueNoTieneLoDicenConPalabras) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Dispositivos"));
    ASSERT_TRUE(pg::pulsar(*programa, ".tarjeta button", "Leer GoXLR"));
    ASSERT_TRUE(pg::pulsar(*programa, ".tarjeta button", "Leer VoiceMeeter"));
    ASSERT_TRUE(pg::escribir(*programa, ".luces input[name=direccion]", "192.168.255.254"));
    ASSERT_TRUE(pg::pulsar(*programa, ".luces button", "Leer luz"));
    ASSERT_TRUE(hay("document.querySelectorAll('.dispositivos .error').length >= 3", 60s))
        << valor("document.querySelector('main').innerText").dump();
    EXPECT_EQ(valor("document.querySelector('.luces .error').textContent"),
              "La luz no contesta. ¿Está encendida y en la misma red que este PC?");
}

TEST_F(PrimeraHora, Paso9_EmiteYTerminaConRecibosComprobadosYLaBarraLoDice) {
    ASSERT_TRUE(obs->emitir_a(real->rtmp, "primera-hora").ok());
    // Whatever fails below, the stream ends with the step.
    AlSalir parar{[] { (void)obs->parar_emision(); }};
    ASSERT_TRUE(barra_en("parado"));
    // The bar is drawn as a bar, not as loose words.
    EXPECT_EQ(valor("getComputedStyle(document.querySelector('[data-barra-vivo]')).display"), json("flex"));

    ASSERT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
    const std::string empezar = ".accion[data-id=\"obs.iniciar_emision\"]";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(empezar + " button.hacer") + ")"));
    EXPECT_EQ(pulsar_y_ver(empezar + " button.hacer", "Empezar a emitir", "Arrancando…"), true);
    EXPECT_EQ(recibo(empezar),
              json({{"verificado", "si"}, {"cambio", "parada → al aire, con el perfil «" + perfil_obs() + "» de OBS"},
                    {"estado", "comprobado en OBS"}}));
    EXPECT_TRUE(emitiendo());
    ASSERT_TRUE(barra_en("vivo")) << texto("[data-barra-vivo]");
    EXPECT_EQ(texto("[data-barra-vivo] [data-vivo=directo]"), "EN DIRECTO");

    // Ending it asks for the typed word.
    const std::string terminar = ".accion[data-id=\"obs.detener_emision\"]";
    ASSERT_TRUE(pg::escribir(*programa, terminar + " input[name=confirmacion]", "terminar"));
    ASSERT_TRUE(pg::pulsar(*programa, terminar + " button.hacer", "Terminar la emisión"));
    EXPECT_EQ(recibo(terminar),
              json({{"verificado", "si"}, {"cambio", "al aire → parada"}, {"estado", "comprobado en OBS"}}));
    EXPECT_FALSE(emitiendo());
    ASSERT_TRUE(barra_en("parado")) << texto("[data-barra-vivo]");
    EXPECT_EQ(texto("[data-barra-vivo] [data-vivo=directo]"), "Sin emitir");
}

TEST_F(PrimeraHora, Paso10_UnObsCongeladoNoRespondeYVuelve) {
    ASSERT_TRUE(barra_en("parado"));
    const pid_t pid = prueba::pid_obs();
    ASSERT_GT(pid, 0) << "the harness's OBS is not running";
    {
        prueba::Congelado congelado(pid);
        // A read every 2 s that waits 3 s for its answer.
        EXPECT_TRUE(barra_en("no-responde", 60s)) << texto("[data-barra-vivo]");
        EXPECT_EQ(texto("[data-barra-vivo] [data-vivo=obs]"), "OBS no responde");
    }
    EXPECT_TRUE(barra_en("parado", 60s)) << texto("[data-barra-vivo]");
    EXPECT_EQ(texto("[data-barra-vivo] [data-vivo=obs]"), "OBS responde");
}

TEST_F(PrimeraHora, Paso11_DeshacerUnCambioAntiguoAvisaDeLosPosteriores) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
    const std::string antes = al_aire();
    ASSERT_NE(antes, "Juego");
    ASSERT_EQ(se_ve("Juego", "Cámara"), true);

    // Two changes: «Juego» on air, then its camera hidden.
    const std::string cambiar = ".accion[data-id=\"obs.cambiar_escena\"]";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(cambiar + " select[name=escena] option[value=\"Juego\"]") + ")"));
    ASSERT_TRUE(pg::elegir(*programa, cambiar, "escena", "Juego"));
    ASSERT_TRUE(pg::pulsar(*programa, cambiar + " button.hacer", "Poner al aire"));
    ASSERT_EQ(recibo(cambiar).value("cambio", ""), antes + " → Juego");
    const std::string ver = ".accion[data-id=\"obs.ver_fuente\"]";
    ASSERT_TRUE(pg::elegir(*programa, ver, "escena", "Juego"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(ver + " select[name=fuente] option[value=\"Cámara\"]") + ")"));
    ASSERT_TRUE(pg::elegir(*programa, ver, "fuente", "Cámara"));
    ASSERT_TRUE(pg::pulsar(*programa, ver + " button.hacer", "Ocultar la fuente"));
    ASSERT_EQ(recibo(ver).value("verificado", ""), "si");
    ASSERT_EQ(se_ve("Juego", "Cámara"), false);

    // The older one, from the history of changes.
    const std::string entrada = ".historial .entradas li[data-prueba=deshacer]";
    ASSERT_TRUE(hay("(() => { const li = [...document.querySelectorAll('.historial .entradas li')].find((l) =>"
                    " l.querySelector('.recibo .cambio')?.textContent === " + pg::js_texto(antes + " → Juego") + ");"
                    " if (!li) return false; li.dataset.prueba = 'deshacer'; return true; })()"));
    ASSERT_TRUE(pg::pulsar(*programa, entrada + " .boton-deshacer", "Deshacer"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(entrada + " .deshacer .aviso-deshacer") + ")"))
        << texto(entrada);
    EXPECT_EQ(valor("[...document.querySelectorAll(" + pg::js_texto(entrada + " .aviso-deshacer .posteriores li strong") +
                    ")].map((s) => s.textContent)"),
              json::array({"Cámara en «Juego»"}));
    // Only told: OBS is as the two changes left it.
    EXPECT_EQ(al_aire(), "Juego");
    EXPECT_EQ(se_ve("Juego", "Cámara"), false);

    ASSERT_TRUE(pg::pulsar(*programa, entrada + " .aviso-deshacer button", "Deshacer también esos"));
    const std::string hecho = entrada + " .deshecho";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(hecho) + ")")) << texto(entrada);
    // What really changed comes right after the title, before the steps.
    EXPECT_EQ(texto(hecho + " > strong + .diferencias h3"), "Lo que cambió") << texto(hecho);
    EXPECT_TRUE(hay("document.querySelectorAll(" + pg::js_texto(hecho + " .diferencias li") + ").length > 0", 60s));
    EXPECT_TRUE(obs->esperar("GetCurrentProgramScene", nullptr,
                             [&](const json& r) { return r.value("currentProgramSceneName", "") == antes; }, 60s)
                    .ok());
    EXPECT_EQ(se_ve("Juego", "Cámara"), true);
}

TEST_F(PrimeraHora, Paso12_UnMontajeQueDejariaEscenasVaciasNoSeHace) {
    const auto antes = escenas_en_obs();
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Montaje"));
    ASSERT_TRUE(hay("!!document.querySelector('.montar-directo select[name=tema] option')"));
    ASSERT_TRUE(hay("document.querySelectorAll('.montar-directo li[data-vacia=\"si\"]').length === 5"))
        << texto(".montar-directo");
    // Both clicks land on a button that says why it does nothing.
    EXPECT_EQ(valor("(() => { const b = [...document.querySelectorAll('.montar-directo button')]"
                    ".find((x) => x.textContent.trim() === 'Montar en OBS'); if (!b) return 'no está'; b.click(); b.click();"
                    " return b.disabled; })()"),
              true);
    EXPECT_TRUE(hay("document.querySelector('.montar-directo').textContent.includes("
                    "'En este OBS no se puede montar ninguna de las escenas')"))
        << texto(".montar-directo");
    valor("new Promise((r) => setTimeout(() => r(true), 1500))");
    EXPECT_EQ(escenas_en_obs(), antes);
    EXPECT_EQ(valor("!!document.querySelector('.montar-directo .resultado')"), false);
}

TEST_F(PrimeraHora, Paso13_NingunaVistaEnseniaNombresInternos) {
    cada_vista({"OBS", "Conversación", "Acciones", "Respaldos", "Dispositivos", "Diseños", "Alertas", "Diseño a medida",
                "Montaje", "Remotos", "IA", "Cuenta", "Registro"},
               "primera-hora");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
