// The channel's line rules: what is a request, the key words, the reply line,
// the token comparison, the greeting's proof and the rate window.

#include <gtest/gtest.h>

#include "streamdeck/protocolo.hpp"

namespace unidad_streamdeck_protocolo_test {

namespace {

using namespace streamdeck;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A refused line comes back as no request at all. The array form fails here with two elements (no
// accion) and with five; three and four are the lengths accepted in the next test. The id must be
// written as a plain non-negative integer: 1.0 and 1e2 are whole numbers, yet their spelling rules
// them out, and 18446744073709551616 is 2^64, one past the largest unsigned 64-bit value.
TEST(PedidoDeck, LineasQueNoSonPedidos) {
    for (const char* linea : {
             "", "   ", "\r", "no json", "[]", "[1,\"t\"]", "[1,\"t\",\"clip\",{},5]", "42", "\"clip\"",
             R"({"id":1,"token":"t"})",                              // no accion
             R"({"id":-1,"token":"t","accion":"clip"})",              // negative
             R"({"id":1.5,"token":"t","accion":"clip"})",             // fraction
             R"({"id":1.0,"token":"t","accion":"clip"})",             // written with a point
             R"({"id":1e2,"token":"t","accion":"clip"})",             // exponent
             R"({"id":"1","token":"t","accion":"clip"})",             // text
             R"({"id":18446744073709551616,"token":"t","accion":"clip"})",  // beyond 64 bits
             R"({"id":1,"token":5,"accion":"clip"})",
             R"({"id":1,"token":"t","accion":null})",
             R"({"id":1,"token":"t","accion":"clip","accion":"micro"})",  // twice
             R"({"id":1,"token":"t","accion":"clip"} x)",
             "{\"id\":1,\"token\":\"t\xff\",\"accion\":\"clip\"}",  // invalid UTF-8
         })
        EXPECT_FALSE(leer_pedido(linea).has_value()) << linea;
}

TEST(PedidoDeck, LineasQueSiLoSon) {
    // Unknown keys are ignored whatever they hold. A repeated key spoils the line at the top
    // level, as with "accion" above, but not inside an ignored value, as with "x" here. Blanks
    // around the object and a trailing CR are accepted, which matters because cortar_linea leaves
    // the CR on.
    auto p = leer_pedido(" \t{\"accion\":\"clip\",\"otra\":[1,{\"x\":1,\"x\":2}],\"token\":\"abc\"}\r ");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 0u);  // no id: 0
    EXPECT_EQ(p->token, "abc");
    EXPECT_EQ(p->accion, "clip");
    EXPECT_TRUE(p->parametros.is_null());

    // The largest id that fits, 2^64 - 1, must arrive exact. A missing token reads as empty text,
    // which token_igual refuses.
    p = leer_pedido(R"({"id":18446744073709551615,"accion":"micro"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 18446744073709551615u);
    EXPECT_EQ(p->token, "");

    // The array form goes by position: id, token, accion, parametros. The last may be left out.
    p = leer_pedido(R"([7,"tok","escena",{"escena":"Juego"}])");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, 7u);
    EXPECT_EQ(p->parametros["escena"], "Juego");
    p = leer_pedido(R"([7,"tok","luz"])");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->accion, "luz");
}

// Runs a line through leer_pedido and decodificar_accion. A line that is not a request records a
// failure and goes on with a default Pedido. The variant holds either the action or the refusal
// text; std::get throws on the wrong one, which fails the test.
std::variant<AccionDeck, std::string> accion(const std::string& linea) {
    auto p = leer_pedido(linea);
    EXPECT_TRUE(p) << linea;
    return decodificar_accion(p.value_or(Pedido{}));
}

TEST(AccionDeck, PalabrasYEscenas) {
    EXPECT_EQ(std::get<AccionDeck>(accion(R"({"accion":"clip"})")).tipo, AccionDeck::Tipo::Clip);
    // "estado" takes no parameters, so a parametros of the wrong type does not spoil it.
    EXPECT_EQ(std::get<AccionDeck>(accion(R"({"accion":"estado","parametros":5})")).tipo, AccionDeck::Tipo::Estado);
    EXPECT_EQ(std::get<AccionDeck>(accion(R"({"accion":"escena","parametros":{"escena":"  Juego  "}})")).escena,
              "Juego");
    // The limit on a scene name is 100 characters, not bytes: 100 "ñ" take 200 bytes and pass,
    // while cien_n plus one more "x" is 101 characters and is refused below.
    const std::string cien_n(100, 'x');
    std::string cien_enes;
    for (int i = 0; i < 100; ++i) cien_enes += "ñ";  // 100 characters, 200 bytes
    EXPECT_EQ(std::get<AccionDeck>(accion(R"({"accion":"escena","parametros":{"escena":")" + cien_enes + "\"}}")).escena,
              cien_enes);

    const std::string falta(textos::FALTA_ESCENA);
    for (const std::string& linea : {
             std::string(R"({"accion":"escena"})"),
             std::string(R"({"accion":"escena","parametros":"Juego"})"),
             std::string(R"({"accion":"escena","parametros":{"escena":5}})"),
             std::string(R"({"accion":"escena","parametros":{"escena":"   "}})"),
             std::string(R"({"accion":"escena","parametros":{"escena":"a\tb"}})"),
             std::string(R"({"accion":"escena","parametros":{"escena":"a\u0085b"}})"),
             R"({"accion":"escena","parametros":{"escena":")" + cien_n + "x\"}}",
         })
        EXPECT_EQ(std::get<std::string>(accion(linea)), falta) << linea;

    EXPECT_EQ(std::get<std::string>(accion(R"({"accion":"Escena"})")),
              "david no tiene ninguna acción «Escena» para el Stream Deck");
    // An unknown word is quoted back cut to 40 characters, so 50 "q" come out as 40.
    const std::string larga(50, 'q');
    EXPECT_EQ(std::get<std::string>(accion(R"({"accion":")" + larga + "\"}")),
              "david no tiene ninguna acción «" + std::string(40, 'q') + "» para el Stream Deck");
}

TEST(RespuestaDeck, LineaCompactaSinEstadoCuandoNoHay) {
    EXPECT_EQ(linea_respuesta({3, false, "no", std::nullopt}), "{\"id\":3,\"ok\":false,\"mensaje\":\"no\"}\n");
    nlohmann::ordered_json estado;
    estado["escena"] = "Juego";
    // A null inside the state is written out as null; only a missing state drops its whole key.
    estado["microSilenciado"] = nullptr;
    EXPECT_EQ(linea_respuesta({18446744073709551615u, true, "ok", estado}),
              "{\"id\":18446744073709551615,\"ok\":true,\"mensaje\":\"ok\","
              "\"estado\":{\"escena\":\"Juego\",\"microSilenciado\":null}}\n");
}

TEST(TokenDeck, ComparacionYFormato) {
    const std::string t(64, 'a');
    EXPECT_TRUE(token_igual(t, t));
    EXPECT_FALSE(token_igual(std::string(63, 'a'), t));
    EXPECT_FALSE(token_igual(t + "a", t));
    // Same length and a difference in the last character alone: the comparison has to reach the
    // end.
    EXPECT_FALSE(token_igual(std::string(63, 'a') + "b", t));
    EXPECT_FALSE(token_igual("", ""));  // an empty token never matches

    for (int i = 0; i < 20; ++i) {
        const std::string n = token_nuevo();
        ASSERT_EQ(n.size(), 64u);
        EXPECT_EQ(n.find_first_not_of("0123456789abcdef"), std::string::npos) << n;
        EXPECT_NE(n, token_nuevo());
    }
}

TEST(TokenDeck, PruebaDelServidor) {
    // HMAC-SHA-256 of "david-streamdeck:" + reto under the token, in hex.
    EXPECT_EQ(prueba_servidor(std::string(64, 'a'), std::string(64, '0')),
              "6f71220d291a14c6a6dfcf6678e0db61af9a849510352125fdfad4c6846a02ec");
    EXPECT_TRUE(reto_valido(std::string(64, 'f')));
    EXPECT_FALSE(reto_valido(std::string(64, 'F')));
    EXPECT_FALSE(reto_valido(std::string(63, 'f')));
}

TEST(RitmoDeck, DiezPorSegundoYBordes) {
    VentanaRitmo v;
    const auto t0 = steady_clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(v.aceptar(t0 + milliseconds(i)));
    EXPECT_FALSE(v.aceptar(t0 + milliseconds(500)));   // the eleventh within the second
    EXPECT_FALSE(v.aceptar(t0 + milliseconds(1000)));  // exactly one second old still counts
    // At 1001 ms the entry of t0 drops out and nine remain. Had the refusals at 500 and 1000 been
    // recorded, eleven would still be in the window.
    EXPECT_TRUE(v.aceptar(t0 + milliseconds(1001)));   // the oldest has gone
    // Refused requests are not recorded; a time earlier than the last counts as new.
    VentanaRitmo w;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(w.aceptar(t0));
    EXPECT_FALSE(w.aceptar(t0 - milliseconds(5)));
}

TEST(LineaDeck, CortarLineas) {
    using T = CorteLinea::Tipo;
    // cortar_linea takes the line out of the buffer it is given, so repeated calls walk through
    // it. An unfinished tail stays there, ready for the next bytes to be appended.
    std::string b = "uno\r\ndos\ntr";
    EXPECT_EQ(cortar_linea(b).linea, "uno\r");
    EXPECT_EQ(cortar_linea(b).linea, "dos");
    EXPECT_EQ(cortar_linea(b).tipo, T::Falta);
    EXPECT_EQ(b, "tr");
    struct Caso {
        std::string buffer;
        T tipo;
    };
    for (const Caso& c : {Caso{std::string(4095, 'x') + "\n", T::Linea},   // 4096 with its LF
                          Caso{std::string(4096, 'x'), T::Falta},          // its LF may still come
                          Caso{std::string(4096, 'x') + "\n", T::Demasiado},
                          Caso{std::string(9000, 'x'), T::Demasiado}}) {
        // A copy, because cortar_linea changes its buffer and the case is const.
        std::string x = c.buffer;
        EXPECT_EQ(cortar_linea(x).tipo, c.tipo) << c.buffer.size();
    }
}

}  // namespace

}  // namespace unidad_streamdeck_protocolo_test
