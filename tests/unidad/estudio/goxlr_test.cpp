// GoXLR: the change's reader and the state's reader as tables, the volume
// scales, then apply against a fake GoXLR Utility with a real state: the
// read-back decides `verificado`, refusals and bad changes send nothing, and
// a connection that drops after the change is made is told as such. A full
// GoXLR muted to all reads that channel as 0: the level before the mute is
// the one shown and kept for an undo.

#include <gtest/gtest.h>

#include "estudio/goxlr/goxlr.hpp"
#include "fakes/estudio/goxlr_falso.hpp"
#include "json/escritor.hpp"
#include "llamar.hpp"
#include "soporte/tarea.hpp"

namespace unidad_estudio_goxlr_test {

namespace gx = estudio::goxlr;
using Json = nlohmann::json;
using prueba::GoxlrFalso;

namespace {

// The expected orders and one Utility error below spell this serial out again as a literal, so a
// change here has to be made there too.
const std::string kSerie = "S220202153DI7";

// Flattens the reader's result to one string so that accepted and refused inputs share a table.
// The visit compiles because each kind of change has a `serie`, and printing it shows that the
// right member was read.
std::string leido(const char* texto) {
    auto r = gx::leer_cambio(Json::parse(texto));
    if (!r) return r.error();
    return std::visit([](const auto& c) { return "ok " + c.serie; }, *r);
}

// The array form gives the tag first and then the fields by position, and the lengths in its
// errors leave the tag out: `["perfil","S"]` has length 1. An unknown member is skipped unread,
// which is why a 999 in a profile change passes. A wrong type is told before a missing field.
// Members are visited in the sorted key order of nlohmann::json, so with both `serie` and `canal`
// wrong the error is about `canal`, the integer 1.
TEST(GoxlrCambio, LeerDeJson) {
    const std::pair<const char*, std::string> casos[] = {
        {R"({"que":"volumen","serie":"S","canal":"Mic","porcentaje":60})", "ok S"},
        {R"({"que":"perfil","serie":"S","nombre":"P","canal":"Mic","porcentaje":999})", "ok S"},
        {R"(["perfil","S","P"])", "ok S"},
        {R"({"que":"volumen","serie":"S","canal":"Mic","porcentaje":60.0})",
         "invalid type: floating point `60.0`, expected u8"},
        {R"({"que":"volumen","serie":"S","canal":"Mic","porcentaje":"60"})", "invalid type: string \"60\", expected u8"},
        {R"({"que":"volumen","serie":"S","canal":"Mic","porcentaje":256})", "invalid value: integer `256`, expected u8"},
        {R"({"que":"volumen","serie":"S","canal":"Mic","porcentaje":-1})", "invalid value: integer `-1`, expected u8"},
        {R"({"que":"Volumen"})", "unknown variant `Volumen`, expected one of `volumen`, `silencio`, `perfil`"},
        {R"({"que":"silencio"})", "missing field `serie`"},
        {R"({"que":"silencio","fader":1})", "invalid type: integer `1`, expected a string"},
        {R"({"que":"volumen","serie":2,"canal":1,"porcentaje":5})", "invalid type: integer `1`, expected a string"},
        {R"({"serie":"S"})", "missing field `que`"},
        {R"({"que":3})", "invalid type: integer `3`, expected variant identifier"},
        {R"(["perfil","S"])", "invalid length 1, expected struct variant CambioGoxlr::Perfil with 2 elements"},
        {R"(["perfil","S","P","X"])", "invalid length 3, expected 2 elements in sequence"},
        {R"([])", "missing field `que`"},
        {R"(null)", "invalid type: null, expected internally tagged enum CambioGoxlr"},
    };
    for (const auto& [j, esperado] : casos) EXPECT_EQ(leido(j), esperado) << j;
    // 150 fits a u8, so the reader lets it through. The limit of 100 is applied later, when the
    // level is scaled for the device.
    auto v = gx::leer_cambio(Json::parse(R"({"que":"volumen","serie":"S","canal":"Mic","porcentaje":150})"));
    EXPECT_EQ(std::get<gx::Volumen>(*v).porcentaje, 150);
}

// Both scales round to the nearest step and stop at the top. 10 % is 25.5 of 255 and becomes 26,
// while 99 % is 252.45 and becomes 252. On the way back, raw 128 is 50.2 % and shows as 50, and
// raw 129 is 50.6 % and shows as 51.
TEST(GoxlrEstado, Escalas) {
    const std::pair<unsigned, unsigned> a_crudo[] = {{0, 0}, {1, 3}, {2, 5}, {10, 26}, {50, 128}, {99, 252}, {100, 255}, {200, 255}};
    for (auto [p, c] : a_crudo) EXPECT_EQ(gx::crudo_de_porcentaje(p), c) << p;
    const std::pair<unsigned, unsigned> a_pct[] = {{0, 0}, {1, 0}, {2, 1}, {127, 50}, {128, 50}, {129, 51},
                                                   {252, 99}, {253, 99}, {254, 100}, {255, 100}, {300, 100}};
    for (auto [c, p] : a_pct) EXPECT_EQ(gx::porcentaje_de_crudo(c), p) << c;
    // One percent is 2.55 raw steps, so rounding to a whole step shifts a level by about 0.2 % at
    // most and the way back lands on the same percentage. Without this a level just written could
    // read back as a different one.
    for (unsigned p = 0; p <= 100; ++p) EXPECT_EQ(gx::porcentaje_de_crudo(gx::crudo_de_porcentaje(p)), p);
}

TEST(GoxlrEstado, LeerLaRespuesta) {
    // A state needs `mixers` to be an object. An array there, a bare "Ok" or an object without it
    // gives SIN_ESTADO instead of an empty list, so a wrong answer is not taken for having no
    // GoXLR.
    for (const char* sin_estado : {"{}", "[]", R"({"mixers":[]})", R"({"config":{},"files":{}})", R"("Ok")"})
        EXPECT_EQ(gx::estado_de_respuesta(Json::parse(sin_estado)).error(), gx::SIN_ESTADO) << sin_estado;
    // A null status and an empty `mixers` are valid answers with no device in them, so they give
    // an empty list and no error.
    EXPECT_TRUE(gx::estado_de_respuesta(Json{{"Status", nullptr}})->mezcladores.empty());
    EXPECT_TRUE(gx::estado_de_respuesta(Json::parse(R"({"mixers":{}})"))->mezcladores.empty());
    // get-devices answers the status bare; the GetStatus command wraps it.
    const Json status = Json::parse(R"({
        "mixers":{
          "b":{"hardware":{"device_type":""},"levels":{"volumes":{"Music":300,"Mic":128,"Game":127.5,"Chat":-1,"Raro":5}},
               "fader_status":{"A":"texto","B":{"mute_state":"Unmuted"}}},
          "a":7,
          "B":{"profile_name":"P"}},
        "files":{"profiles":["x",1,"y"]}})");
    // The bare and the wrapped form must give the same result. Damaged parts fall away one by one:
    // the mixer that is just 7 stays with default fields, the levels 127.5 and -1 and the channel
    // `Raro` are dropped, 300 is held to 100 %, and the non-text profile goes. An absent model
    // reads as "GoXLR" but an empty one stays empty. The serials come in byte order, capitals
    // first.
    for (const Json& respuesta : {status, Json{{"Status", status}}}) {
        auto e = gx::estado_de_respuesta(respuesta);
        ASSERT_TRUE(e.ok());
        EXPECT_EQ(json::compacto(gx::estado_en_json(*e)),
                  R"({"mezcladores":[{"serie":"B","modelo":"GoXLR","perfil":"P","volumenes":[],"faders":[]},)"
                  R"({"serie":"a","modelo":"GoXLR","perfil":"","volumenes":[],"faders":[]},)"
                  R"({"serie":"b","modelo":"","perfil":"","volumenes":[["Mic",50],["Music",100]],)"
                  R"("faders":[{"fader":"B","canal":"","silencio":"Unmuted"}]}],"perfiles":["x","y"]})");
    }
}

// Known English messages are replaced by a Spanish sentence, and the rest is passed on behind a
// fixed prefix. The bare word "Profile" checks that a message that merely starts like a known one
// is not translated.
TEST(GoxlrEstado, ErroresDeLaUtility) {
    const std::pair<const char*, const char*> casos[] = {
        {"Device S220202153DI7 is not connected", "Ese GoXLR no está conectado"},
        {R"(Profile Fiesta does not exist inside "C:\GoXLR\Profiles")", "Ese perfil no existe en GoXLR Utility"},
        {"Unable to Transition from MutedToAll to MutedToX",
         "Ese fader está silenciado para todo: quítale el silencio antes de silenciarlo solo para una salida"},
        {"Cannot Set state when Mute button is in 'Hold' Mode",
         "El botón de silencio de ese fader está en modo «mantener»: su estado no se puede fijar desde aquí"},
        {"Device busy", "GoXLR Utility no lo aceptó: Device busy"},
        {"Profile", "GoXLR Utility no lo aceptó: Profile"},
    };
    for (const auto& [ingles, dicho] : casos) EXPECT_EQ(gx::error_de_utility(ingles), dicho) << ingles;
}

// The fake keeps its state through a test, so the `antes` of one call depends on the calls before
// it and the steps cannot be reordered freely.
class GoxlrAplicar : public ::testing::Test {
protected:
    GoxlrFalso f;
    void SetUp() override { prueba::asegurar_aplicacion(); }
    // Runs one change through the real client and returns the receipt as JSON, or the error behind
    // "error: ", so that a single string comparison covers both outcomes.
    std::string aplicar(gx::CambioGoxlr c) {
        auto r = prueba::correr(gx::aplicar_en(f.base(), std::move(c)));
        return r ? json::compacto(gx::recibo_en_json(*r)) : "error: " + r.error();
    }
};

TEST_F(GoxlrAplicar, CambiosConLecturaDeVuelta) {
    // 150 is held to 100 %, which goes out as raw 255. The receipt speaks in percentages while the
    // order carries the raw level.
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Mic", 150}),
              R"({"titulo":"Volumen de Mic","antes":"50 %","despues":"100 %","verificado":true})");
    EXPECT_EQ(f.ordenes.back(), Json::parse(R"({"Command":["S220202153DI7",{"SetVolume":["Mic",255]}]})"));
    EXPECT_EQ(aplicar(gx::Silencio{kSerie, "B", "MutedToAll"}),
              R"({"titulo":"Fader B","antes":"MutedToX","despues":"MutedToAll","verificado":true})");
    EXPECT_EQ(aplicar(gx::Perfil{kSerie, "Charla"}),
              R"({"titulo":"Perfil","antes":"Directo","despues":"Charla","verificado":true})");
    // Loaded to stay: a restart of the Utility keeps it.
    EXPECT_EQ(f.ordenes.back(), Json::parse(R"({"Command":["S220202153DI7",{"LoadProfile":["Charla",true]}]})"));
    f.reiniciar();
    EXPECT_EQ(f.mezcladores[kSerie].perfil, "Charla");
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Game", 50}),
              R"({"titulo":"Volumen de Game","antes":"39 %","despues":"50 %","verificado":true})");
    // Four changes made four orders: the reads before and after a change are not counted here.
    EXPECT_EQ(f.ordenes.size(), 4u);
    // In this mood the order is accepted but the state stays as it was. `despues` must then show
    // the 59 % that was read, not the 50 % asked for, and `verificado` must be false.
    f.humor = GoxlrFalso::Humor::NoAplica;
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Chat", 50}),
              R"({"titulo":"Volumen de Chat","antes":"59 %","despues":"59 %","verificado":false})");
}

TEST_F(GoxlrAplicar, SilencioATodoGuardaElNivel) {
    // Reads the level through the client, as the program would. Comparing it with `f.mezcladores`,
    // which holds what the device itself reports, separates the remembered level from the raw one.
    const auto mic = [&] {
        auto e = prueba::correr(gx::leer_estado_http(f.base()));
        EXPECT_TRUE(e.ok());
        for (const auto& [c, pct] : e->mezcladores.at(0).volumenes)
            if (c == "Mic") return std::to_string(pct);
        // A channel whose level is not known can be absent from the list, so that case gets its
        // own text instead of passing for 0.
        return std::string("sin nivel");
    };
    EXPECT_EQ(aplicar(gx::Silencio{kSerie, "A", "MutedToAll"}),
              R"({"titulo":"Fader A","antes":"Unmuted","despues":"MutedToAll","verificado":true})");
    // The device now reports 0 for Mic, yet the client still says 50: the level was seen before
    // the mute was sent, and that one is shown.
    EXPECT_EQ(f.mezcladores[kSerie].volumenes["Mic"], 0);
    EXPECT_EQ(mic(), "50");
    // The receipt of a change made under the mute keeps the level before it.
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Mic", 30}),
              R"({"titulo":"Volumen de Mic","antes":"50 %","despues":"30 %","verificado":true})");
    // `antes` is now 30, not 50, so a level written under the mute replaces the remembered one. A
    // 0 that was really asked for is told as 0 %.
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Mic", 0}),
              R"({"titulo":"Volumen de Mic","antes":"30 %","despues":"0 %","verificado":true})");
    EXPECT_EQ(aplicar(gx::Silencio{kSerie, "A", "MutedToX"}),
              "error: Ese fader está silenciado para todo: quítale el silencio antes de silenciarlo solo para una salida");

    // Muted to X with a button that mutes to all is a mute to all; muted to
    // stream leaves the volume as it is.
    EXPECT_EQ(aplicar(gx::Silencio{kSerie, "C", "MutedToX"}),
              R"({"titulo":"Fader C","antes":"Unmuted","despues":"MutedToX","verificado":true})");
    EXPECT_EQ(f.mezcladores[kSerie].volumenes["Chat"], 0);
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Chat", 10}),
              R"({"titulo":"Volumen de Chat","antes":"59 %","despues":"10 %","verificado":true})");
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Music", 10}),
              R"({"titulo":"Volumen de Music","antes":"100 %","despues":"10 %","verificado":true})");

    // Muted before any read: the level is unknown, never told as 0; a Mini
    // keeps its volumes under any mute.
    GoxlrFalso otro;
    auto& m = otro.mezcladores[kSerie];
    m.faders["A"].silencio = "MutedToAll";
    m.volumenes["Mic"] = 0;
    auto r = prueba::correr(gx::aplicar_en(otro.base(), gx::Volumen{kSerie, "Mic", 40}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(json::compacto(gx::recibo_en_json(*r)),
              R"({"titulo":"Volumen de Mic","antes":"","despues":"40 %","verificado":true})");
    // On a Mini the same state means something else: a 0 under a mute is the real level, so it
    // stays in the list as 0.
    GoxlrFalso mini;
    mini.mezcladores[kSerie].tipo = "Mini";
    mini.mezcladores[kSerie].faders["A"].silencio = "MutedToAll";
    mini.mezcladores[kSerie].volumenes["Mic"] = 0;
    auto e = prueba::correr(gx::leer_estado_http(mini.base()));
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->mezcladores.at(0).volumenes.at(0), std::make_pair(std::string("Mic"), std::uint8_t{0}));
}

// Serial, channel, fader, mute state and profile are compared exactly, capitals included, so
// "mic", "a" and "charla" are refused. The check that no order went out matters as much as the
// texts: these refusals come from the client, before anything is sent.
TEST_F(GoxlrAplicar, CambiosQueNoSeMandan) {
    const std::pair<gx::CambioGoxlr, std::string> casos[] = {
        {gx::Volumen{"OTRO", "Mic", 5}, "error: Ese GoXLR no está conectado"},
        {gx::Volumen{kSerie, "mic", 5}, "error: El GoXLR no tiene el canal «mic»"},
        {gx::Silencio{kSerie, "a", "Unmuted"}, "error: Ese fader o ese silencio no existen"},
        {gx::Silencio{kSerie, "AB", "Unmuted"}, "error: Ese fader o ese silencio no existen"},
        {gx::Silencio{kSerie, "A", "Muted"}, "error: Ese fader o ese silencio no existen"},
        {gx::Perfil{kSerie, "charla"}, "error: No hay ningún perfil «charla» en GoXLR Utility"},
    };
    for (const auto& [c, texto] : casos) EXPECT_EQ(aplicar(c), texto);
    EXPECT_TRUE(f.ordenes.empty());
}

TEST_F(GoxlrAplicar, UtilityQueFalla) {
    // The fake refuses with the hold-mode message even for a volume change, which shows that the
    // Utility's own error reaches the caller translated.
    f.humor = GoxlrFalso::Humor::Rechaza;
    EXPECT_EQ(aplicar(gx::Volumen{kSerie, "Mic", 5}),
              "error: El botón de silencio de ese fader está en modo «mantener»: su estado no se puede fijar desde aquí");

    // The command was taken, then the connection dropped: the answer says the
    // state is unknown, and no receipt claims anything.
    f.humor = GoxlrFalso::Humor::CortaTrasAplicar;
    auto cortada = aplicar(gx::Volumen{kSerie, "Mic", 10});
    EXPECT_TRUE(cortada.starts_with("error: " + std::string(gx::RARO))) << cortada;
    EXPECT_NE(cortada.find("estado desconocido"), std::string::npos) << cortada;
    // 10 % is raw 26, so the change was made although the call failed. That is why the error must
    // not read as if nothing had happened.
    EXPECT_EQ(f.mezcladores[kSerie].volumenes["Mic"], 26);

    // Here the order succeeds and the read after it fails. The level did move, 20 % being raw 51,
    // so the error has to say that the state is unknown and also keep the cause of the failed
    // read.
    GoxlrFalso otro;
    otro.humor = GoxlrFalso::Humor::LecturaTrasOrdenFalla;
    auto r = prueba::correr(gx::aplicar_en(otro.base(), gx::Volumen{kSerie, "Mic", 20}));
    ASSERT_FALSE(r.ok());
    const std::string tras = r.error();
    EXPECT_EQ(otro.mezcladores[kSerie].volumenes["Mic"], 51);
    EXPECT_NE(tras.find("estado desconocido"), std::string::npos) << tras;
    EXPECT_NE(tras.find("error interno"), std::string::npos) << tras;

    f.humor = GoxlrFalso::Humor::Basura;
    auto basura = prueba::correr(gx::leer_estado_http(f.base()));
    EXPECT_TRUE(basura.error().starts_with(gx::RARO)) << basura.error();
}

TEST(GoxlrComandos, SinUtilityYArgumentos) {
    unidad::ComandosEstudio c;
    // Nothing listens on the Utility's port on the test machine.
    EXPECT_EQ(c.texto(c.llamar("goxlr_estado")), gx::NO_CONTESTA);
    // Argument errors come before the connection: with no Utility listening, a command that went
    // ahead would answer NO_CONTESTA instead. A missing `cambio` and an incomplete one have
    // different texts.
    EXPECT_EQ(c.texto(c.llamar("goxlr_aplicar")),
              "invalid args `cambio` for command `goxlr_aplicar`: command goxlr_aplicar missing required key cambio");
    EXPECT_EQ(c.texto(c.llamar("goxlr_aplicar", {{"cambio", {{"que", "volumen"}}}})),
              "invalid args `cambio` for command `goxlr_aplicar`: missing field `serie`");
}

}  // namespace

}  // namespace unidad_estudio_goxlr_test
