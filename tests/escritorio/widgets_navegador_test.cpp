// The widget pages in a real web engine, opened from their files as OBS opens
// a local browser source: the chat shows a viewer's hostile text as text,
// keeps the ten newest bubbles and follows the moderators' deletions; the
// clock and the countdown run; the counter hides off air and shows the
// number on air.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "estudio/disenos/tema.hpp"
#include "lib/base/archivos.hpp"
#include "navegador.hpp"
#include "principal_navegador.hpp"
#include "obs/montaje/widgets.hpp"

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace fs = std::filesystem;
namespace m = obs::montaje;
using prueba::dormir;

namespace {

std::unique_ptr<QTemporaryDir> carpeta;

const estudio::disenos::Tema& tema() { return estudio::disenos::temas_stock()[1]; }

fs::path widgets() { return fs::path(carpeta->path().toStdString()) / "widgets"; }

QString ruta(const fs::path& p) { return QString::fromStdString(p.string()); }

// One IRC line handed to the page as if it came from Twitch.
std::string linea(const std::string& irc) { return "window.davidChat.linea(" + Json(irc).dump() + "), true"; }

class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = m::pagina_chat(widgets(), tema(), "luna");
        ASSERT_TRUE(p) << p.error();
        // The fragment keeps the page off the network: the lines come from the test.
        ASSERT_TRUE(n.abrir(ruta(*p), "sin-conexion"));
        ASSERT_TRUE(n.hasta("!!window.davidChat", 60s));
    }
    Json burbujas() {
        return n.valor("Array.from(document.querySelectorAll('#chat .m')).map(b => b.textContent)");
    }
    prueba::Navegador n{520, 640};
};

TEST_F(Chat, ElTextoDeUnEspectadorEsTexto) {
    const std::string hostil =
        "@display-name=<img\\ssrc=x\\sonerror=window.pwned=2>;emotes=;id=m1 "
        ":mal!mal@mal.tmi.twitch.tv PRIVMSG #luna :<script>window.pwned=1</script><b>hola</b> "
        "<img src=x onerror=\"window.pwned=3\">";
    ASSERT_EQ(n.valor(linea(hostil)), true);
    dormir(300ms);
    EXPECT_EQ(n.valor("window.pwned === undefined"), true);
    EXPECT_EQ(n.valor("document.querySelectorAll('#chat script, #chat b, #chat img').length"), 0);
    EXPECT_EQ(burbujas(), (Json{"<img src=x onerror=window.pwned=2><script>window.pwned=1</script><b>hola</b> "
                                "<img src=x onerror=\"window.pwned=3\">"}));
    EXPECT_EQ(n.valor("document.querySelector('#chat .m .n').textContent"), "<img src=x onerror=window.pwned=2>");
    EXPECT_EQ(n.valor("document.title"), "david · Chat de luna");
}

TEST_F(Chat, EmotesPorPosicionesDeCaracteres) {
    // "😀 Kappa hola": the emoji is one position, so Kappa is 2-6.
    ASSERT_EQ(n.valor(linea("@emotes=25:2-6;id=e1 :ana!ana@ana PRIVMSG #luna :😀 Kappa hola")), true);
    EXPECT_EQ(n.valor("document.querySelector('#chat img').alt"), "Kappa");
    EXPECT_EQ(n.valor("document.querySelector('#chat img').src"),
              "https://static-cdn.jtvnw.net/emoticons/v2/25/default/dark/2.0");
    EXPECT_EQ(burbujas(), (Json{"ana😀  hola"}));
    // An id that is not a Twitch emote id is not turned into an address.
    ASSERT_EQ(n.valor(linea("@emotes=a.b:0-1/c\"d:2-3;id=e2 :ana!ana@ana PRIVMSG #luna :hola")), true);
    EXPECT_EQ(n.valor("document.querySelectorAll('#chat img').length"), 1);
    // An ACTION shows its text without the markers.
    ASSERT_EQ(n.valor(linea(":bob!bob@bob PRIVMSG #luna :\x01" "ACTION saluda\x01")), true);
    EXPECT_EQ(burbujas().back(), "bobsaluda");
}

TEST_F(Chat, DiezBurbujasYLoQueBorranLosModeradores) {
    for (int i = 0; i < 12; ++i) {
        const std::string quien = i % 2 ? "Ana" : "bob";
        ASSERT_EQ(n.valor(linea("@display-name=" + quien + ";id=id" + std::to_string(i) + " :" + quien + "!x@x PRIVMSG #luna :m" +
                                std::to_string(i))),
                  true);
    }
    Json b = burbujas();
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b.front(), "bobm2");
    EXPECT_EQ(b.back(), "Anam11");
    ASSERT_EQ(n.valor(linea("@target-msg-id=id4 :tmi.twitch.tv CLEARMSG #luna :m4")), true);
    EXPECT_EQ(burbujas().size(), 9u);
    ASSERT_EQ(n.valor(linea("@room-id=1 :tmi.twitch.tv CLEARCHAT #luna :ANA")), true);
    for (const auto& t : burbujas()) EXPECT_TRUE(t.get<std::string>().starts_with("bob")) << t;
    ASSERT_EQ(n.valor(linea(":tmi.twitch.tv CLEARCHAT #luna")), true);
    EXPECT_EQ(burbujas().size(), 0u);
    // Tag values are unescaped as Twitch escapes them.
    ASSERT_EQ(n.valor(linea("@display-name=Ana\\sMar\\:ía\\\\x\\;id=z :ana!a@a PRIVMSG #luna :hola")), true);
    EXPECT_EQ(burbujas(), (Json{"Ana Mar;ía\\xhola"}));
}

TEST(Reloj, MarcaLaHoraEnSuForma) {
    prueba::Navegador n(360, 130);
    auto doce = m::pagina_reloj(widgets(), tema(), false);
    ASSERT_TRUE(doce && n.abrir(ruta(*doce)));
    ASSERT_TRUE(n.hasta("/^\\d\\d:\\d\\d [AP]M$/.test(document.getElementById('t').textContent)", 60s))
        << n.valor("document.getElementById('t').textContent");
    auto veinticuatro = m::pagina_reloj(widgets(), tema(), true);
    ASSERT_TRUE(veinticuatro && n.abrir(ruta(*veinticuatro)));
    ASSERT_TRUE(n.hasta("/^\\d\\d:\\d\\d$/.test(document.getElementById('t').textContent)", 60s));
    EXPECT_TRUE(n.consola().empty());
}

TEST(CuentaAtras, LlegaAYaYSeQuedaAhi) {
    prueba::Navegador n(480, 160, 20.0);
    auto p = m::pagina_cuenta_atras(widgets(), tema(), 15, m::Fanfarria{});
    ASSERT_TRUE(p && n.abrir(ruta(*p)));
    // It starts from 15 s: it shows no more than that, and no less than 15 s
    // less the time the page's own clock has run since it was asked for
    // (however long a busy machine took to ask).
    const Json primero = n.valor("[document.getElementById('t').textContent, performance.now()]");
    ASSERT_TRUE(primero.is_array() && primero[0].is_string() && primero[1].is_number()) << primero;
    const std::string texto = primero[0].get<std::string>();
    const double pasado = primero[1].get<double>() / 1000;
    if (pasado < 14) {
        ASSERT_TRUE(texto.size() == 5 && texto.starts_with("00:")) << primero;
        EXPECT_LE(std::stoi(texto.substr(3)), 15) << primero;
        EXPECT_GE(std::stoi(texto.substr(3)), 15 - pasado - 1) << primero;
    }
    ASSERT_TRUE(n.hasta("document.getElementById('t').textContent === '¡Ya!'", 60s));
    // Five more seconds of the page's clock, every change of its text noted
    // by the page itself: it stays.
    n.valor("(() => { const t = document.getElementById('t'), v = window.__vistos = [t.textContent];"
            " new MutationObserver(() => { if (v[v.length - 1] !== t.textContent) v.push(t.textContent); }).observe(t, {subtree: true, childList: true,"
            " characterData: true}); return true; })()");
    ASSERT_TRUE(n.pasar(5s));
    EXPECT_EQ(n.valor("window.__vistos"), Json::array({"¡Ya!"}));
    for (const auto& l : n.consola()) EXPECT_LT(l.nivel, 2) << l.texto;
}

TEST(Viewers, EscondidoFueraDeDirectoYConElNumeroEnDirecto) {
    struct Caso {
        std::string respuesta;
        bool visible;
        std::string digitos;
    };
    for (const Caso& c : {Caso{R"({"en_vivo":false,"viewers":9})", false, ""}, Caso{R"({"viewers":9})", false, ""},
                          Caso{R"({"en_vivo":true,"viewers":12345})", true, "12345"},
                          Caso{R"({"en_vivo":true})", true, "0"}}) {
        SCOPED_TRACE(c.respuesta);
        const fs::path p = widgets() / "viewers-prueba.html";
        ASSERT_TRUE(lib::escribir_archivo_atomico(p, m::pagina_viewers(tema(), "data:application/json," + c.respuesta)));
        // The page's clock stands still but for the test: it reads the
        // answer when it opens and every 30 s of that clock.
        prueba::Navegador n(320, 110, prueba::kRelojParado);
        ASSERT_TRUE(n.abrir(ruta(p)));
        const std::string t = "document.getElementById('t')";
        if (c.visible) {
            EXPECT_TRUE(n.hasta(t + ".style.display !== 'none'", 60s));
        } else {
            // The counter as an earlier answer on air left it; the page's
            // next read hides it, whenever its first one came.
            ASSERT_EQ(n.valor("(" + t + ".style.display = '', " + t + ".textContent = '● 9', true)"), true);
            ASSERT_TRUE(n.pasar(30s));
            EXPECT_TRUE(n.hasta(t + ".style.display === 'none'", 60s));
        }
        EXPECT_EQ(n.valor(t + ".style.display !== 'none'"), c.visible);
        if (c.visible) {
            const std::string texto = n.valor(t + ".textContent").get<std::string>();
            EXPECT_TRUE(texto.starts_with("● ")) << texto;
            std::string digitos;
            for (char ch : texto)
                if (ch >= '0' && ch <= '9') digitos += ch;
            EXPECT_EQ(digitos, c.digitos) << texto;
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return prueba::correr_pruebas_navegador(argc, argv, carpeta); }
