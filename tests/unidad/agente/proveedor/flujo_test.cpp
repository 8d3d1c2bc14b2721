// The streamed reply as plain data: events cut out of bytes however they
// arrive, blocks assembled, usage priced, every error text.

#include "agente/proveedor/flujo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/modelo/modelo_falso.hpp"
#include "json/escritor.hpp"

namespace unidad_agente_proveedor_flujo_test {

namespace {

using namespace agente::proveedor;
using nlohmann::json;

// Every test reads through here or through leer_todo: one reader takes the chunks in order, the
// first error from anadir ends the read and becomes the result, and acabar runs only when no chunk
// failed. A case cannot tell which of the two steps raised its error.
lib::Resultado<RespuestaModelo> leer_trozos(const std::vector<std::string>& trozos) {
    LectorFlujo lector;
    for (const auto& t : trozos)
        if (auto error = lector.anadir(t)) return lib::falla(*error);
    return lector.acabar();
}

lib::Resultado<RespuestaModelo> leer_todo(const std::string& flujo) { return leer_trozos({flujo}); }

std::string ev(const json& j) { return prueba::evento(j); }

// The values mix a plain string, a list with a non-ASCII letter and a number, so a tool input that
// comes back equal has kept its types as well as its text.
const json kEntrada = {{"escena", "Juego"}, {"fuentes", {"Cámara", "Micro"}}, {"nivel", 3}};

// The reply read in one chunk is checked by hand first, then serves as the reference for every
// cut, so a failure below means that the result depends on where the bytes were split.
TEST(FlujoModelo, HerramientaPartidaEnCualquierByteDaLoMismo) {
    const std::string flujo = prueba::respuesta_herramienta("claude-haiku-5-5", "toolu_1", "mirar_obs", kEntrada, 7);
    auto entera = leer_todo(flujo);
    ASSERT_TRUE(entera.ok()) << entera.error();
    ASSERT_EQ(entera->llamadas.size(), 1u);
    EXPECT_EQ(entera->llamadas[0], (LlamadaHerramienta{"toolu_1", "mirar_obs", kEntrada}));
    EXPECT_EQ(entera->texto, "Miro OBS.");
    EXPECT_EQ(entera->contenido[1]["input"], kEntrada);
    // The key under which input fragments are gathered must not stay in the finished block, since
    // these blocks are sent back to the service in the next request.
    EXPECT_FALSE(entera->contenido[1].contains("__json_a_medias"));

    const std::string crlf = prueba::con_crlf(flujo);
    for (const std::string* texto : {&flujo, &crlf}) {
        // Cuts run from 1 to size - 1, so both halves hold at least one byte. In the CRLF copy one
        // of the cuts falls between each CR and its LF, where a careless reader would see two line
        // ends, and so an event that finishes too early.
        for (std::size_t corte = 1; corte < texto->size(); ++corte) {
            auto r = leer_trozos(prueba::cortar_en(*texto, {corte}));
            ASSERT_TRUE(r.ok()) << corte;
            ASSERT_EQ(*r, *entera) << "corte en " << corte << (texto == &crlf ? " (CRLF)" : "");
        }
        // With one byte per chunk no line, marker or number arrives whole, so all the state
        // between calls has to live in the reader.
        auto byte_a_byte = leer_trozos(prueba::trocear(*texto, 1));
        ASSERT_TRUE(byte_a_byte.ok());
        EXPECT_EQ(*byte_a_byte, *entera);
    }
}

// Each case gives only the events in the middle. The loop puts message_start before them and a
// message_delta with a stop reason after them, then compares the blocks that are left in
// contenido.
TEST(FlujoModelo, BloquesYEventos) {
    const json inicio = {{"type", "message_start"}, {"message", {{"model", "claude-haiku-5-5-20261001"}}}};
    auto bloque = [](int i, json b) { return ev({{"type", "content_block_start"}, {"index", i}, {"content_block", b}}); };
    auto delta = [](int i, json d) { return ev({{"type", "content_block_delta"}, {"index", i}, {"delta", d}}); };
    auto fin = [](int i) { return ev({{"type", "content_block_stop"}, {"index", i}}); };
    // The input at block start is deliberately not empty: {"previo":1} surviving, {"escena":"A"}
    // replacing it and {} are three different outcomes, so the cases can tell "no fragments came"
    // from "fragments came and were unusable".
    const json herramienta = {{"type", "tool_use"}, {"id", "t1"}, {"name", "n"}, {"input", {{"previo", 1}}}};
    struct Caso {
        const char* nombre;
        std::string flujo;
        json contenido;
    };
    // Joining two data lines puts a line break after the comma, between JSON tokens, so the event
    // still parses. Text and thinking deltas append ("Pien" + "so"), while a signature delta
    // replaces: s1 then s2 leaves s2. Input fragments are parsed only once joined, as "{\"esc"
    // alone is not JSON. Fragments that are blank or broken give {} and discard the input from the
    // start, and a second stop for the same block changes nothing.
    const Caso casos[] = {
        {"dos líneas data: se unen con un salto",
         "data: {\"type\":\"content_block_start\",\"index\":0,\n"
         "data: \"content_block\":{\"type\":\"text\",\"text\":\"hola\"}}\n\n",
         json::array({{{"type", "text"}, {"text", "hola"}}})},
        {"comentarios, tipos raros, JSON roto y deltas sin bloque se saltan",
         ": ping\n\nevent: x\n\ndata: {roto\n\n" + ev({{"type", "ping"}}) + delta(3, {{"type", "text_delta"}, {"text", "x"}}) +
             bloque(0, {{"type", "text"}, {"text", ""}}) + delta(0, {{"type", "otro_delta"}, {"text", "x"}}) +
             delta(0, {{"type", "text_delta"}, {"text", 5}}) + delta(0, {{"type", "text_delta"}, {"text", "ok"}}),
         json::array({{{"type", "text"}, {"text", "ok"}}})},
        {"índice 2 sobre una lista vacía: los huecos no vuelven al servidor",
         bloque(2, {{"type", "text"}, {"text", "a"}}), json::array({{{"type", "text"}, {"text", "a"}}})},
        {"pensamiento con su firma, que se reemplaza",
         bloque(0, {{"type", "thinking"}, {"thinking", ""}, {"signature", ""}}) +
             delta(0, {{"type", "thinking_delta"}, {"thinking", "Pien"}}) + delta(0, {{"type", "thinking_delta"}, {"thinking", "so"}}) +
             delta(0, {{"type", "signature_delta"}, {"signature", "s1"}}) + delta(0, {{"type", "signature_delta"}, {"signature", "s2"}}),
         json::array({{{"type", "thinking"}, {"thinking", "Pienso"}, {"signature", "s2"}}})},
        {"entrada partida a media clave",
         bloque(0, herramienta) + delta(0, {{"type", "input_json_delta"}, {"partial_json", "{\"esc"}}) +
             delta(0, {{"type", "input_json_delta"}, {"partial_json", "ena\": \"A\"}"}}) + fin(0),
         json::array({{{"type", "tool_use"}, {"id", "t1"}, {"name", "n"}, {"input", {{"escena", "A"}}}}})},
        {"sin fragmentos conserva la entrada del inicio", bloque(0, herramienta) + fin(0), json::array({herramienta})},
        {"fragmentos que no son JSON dan {}",
         bloque(0, herramienta) + delta(0, {{"type", "input_json_delta"}, {"partial_json", "{\"a\":"}}),
         json::array({{{"type", "tool_use"}, {"id", "t1"}, {"name", "n"}, {"input", json::object()}}})},
        {"fragmentos en blanco dan {}",
         bloque(0, herramienta) + delta(0, {{"type", "input_json_delta"}, {"partial_json", "  "}}) + fin(0) + fin(0),
         json::array({{{"type", "tool_use"}, {"id", "t1"}, {"name", "n"}, {"input", json::object()}}})},
        {"un bloque sin content_block ni tipo no vuelve al servidor",
         ev({{"type", "content_block_start"}, {"index", 0}}) + delta(0, {{"type", "text_delta"}, {"text", "z"}}),
         json::array()},
    };
    for (const auto& c : casos) {
        // No message_stop is sent, and some cases leave their block open, so acabar has to finish
        // whatever is still pending. The broken fragment "{\"a\":" becomes {} that way, with no
        // content_block_stop to trigger it.
        auto r = leer_todo(ev(inicio) + c.flujo + ev({{"type", "message_delta"}, {"delta", {{"stop_reason", "end_turn"}}}}));
        ASSERT_TRUE(r.ok()) << c.nombre << ": " << r.error();
        EXPECT_EQ(r->contenido, c.contenido) << c.nombre;
        EXPECT_EQ(r->modelo, "claude-haiku-5-5-20261001") << c.nombre;
    }
}

// Of four blocks two become calls, in their original order. The numeric id 5 drops its block, the
// array input of "b" turns into {} without losing the call, and the text block is ignored although
// it has an id and a name.
TEST(FlujoModelo, LlamadasSoloConIdYNombreDeTexto) {
    const std::vector<json> bloques = {
        {{"type", "tool_use"}, {"id", "a"}, {"name", "x"}, {"input", {{"k", 1}}}},
        {{"type", "tool_use"}, {"id", 5}, {"name", "x"}, {"input", json::object()}},
        {{"type", "tool_use"}, {"id", "b"}, {"name", "y"}, {"input", json::array()}},
        {{"type", "text"}, {"id", "c"}, {"name", "z"}},
    };
    EXPECT_EQ(llamadas_herramienta(bloques),
              (std::vector<LlamadaHerramienta>{{"a", "x", {{"k", 1}}}, {"b", "y", json::object()}}));
}

TEST(FlujoModelo, SoloVuelveAlServidorLoQueAcepta) {
    struct Caso {
        json bloque;
        bool vuelve;
    };
    // The type alone is not enough: text must not be empty, thinking needs a signature that is not
    // empty, redacted thinking needs data, and a tool block needs an id and an object as input.
    // The array input refused here is the same shape that llamadas_herramienta turns into {}, so
    // the two functions are not interchangeable. A block with no type, or a null one, is refused
    // without an exception.
    const Caso casos[] = {
        {{{"type", "text"}, {"text", "hola"}}, true},
        {{{"type", "text"}, {"text", ""}}, false},
        {{{"type", "text"}}, false},
        {{{"type", "thinking"}, {"thinking", "mmm"}, {"signature", "EqQBCgIYAhIM"}}, true},
        {{{"type", "thinking"}, {"thinking", "mmm"}, {"signature", ""}}, false},
        {{{"type", "thinking"}, {"thinking", "mmm"}}, false},
        {{{"type", "redacted_thinking"}, {"data", "EmwKAhgB"}}, true},
        {{{"type", "redacted_thinking"}, {"data", ""}}, false},
        {{{"type", "tool_use"}, {"id", "t"}, {"name", "n"}, {"input", json::object()}}, true},
        {{{"type", "tool_use"}, {"id", "t"}, {"name", "n"}, {"input", json::array()}}, false},
        {{{"type", "tool_use"}, {"id", ""}, {"name", "n"}, {"input", json::object()}}, false},
        {{{"type", "server_tool_use"}, {"id", "s"}, {"name", "web_search"}, {"input", json::object()}}, true},
        {json::object(), false},
        {json(nullptr), false},
    };
    for (const auto& c : casos) EXPECT_EQ(se_puede_devolver(c.bloque), c.vuelve) << c.bloque.dump();
}

TEST(FlujoModelo, ElUsoEsElUltimoValorDeCadaCuenta) {
    // The counts of message_delta are running totals, and may carry input
    // and cache counts that differ from message_start's.
    const std::string flujo =
        ev({{"type", "message_start"},
            {"message", {{"model", "claude-haiku-5-5"}, {"usage", {{"input_tokens", 2679}, {"output_tokens", 3},
                                                                    {"cache_read_input_tokens", 0}}}}}}) +
        ev({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}}) +
        ev({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", "Hola"}}}}) +
        ev({{"type", "message_delta"}, {"delta", json::object()}, {"usage", {{"output_tokens", 40}}}}) +
        ev({{"type", "message_delta"},
            {"delta", {{"stop_reason", "end_turn"}}},
            {"usage", {{"output_tokens", 89}, {"input_tokens", 10682}, {"cache_read_input_tokens", 4000},
                       {"cache_creation_input_tokens", 300}, {"cache_creation", {{"ephemeral_1h_input_tokens", 100}}}}}}) +
        ev({{"type", "message_stop"}});
    auto r = leer_todo(flujo);
    ASSERT_TRUE(r.ok());
    // Adding up would give 2679 + 10682 for the input and 3 + 40 + 89 for the output; the last
    // value of each count wins instead, giving 10682 and 89. The first message_delta has no input
    // count and must leave the earlier one alone.
    EXPECT_EQ(r->uso.entrada, 10682u);
    EXPECT_EQ(r->uso.salida, 89u);
    EXPECT_EQ(r->uso.cache, 4000u);
    EXPECT_EQ(r->uso.escrito, 300u);
    EXPECT_EQ(r->uso.escrito1h, 100u);
    // Both sides use the same price function, so this checks only that the model name from
    // message_start reaches the pricing and that the cost follows the final counts. The amount
    // itself is pinned in FinalesYUso.
    EXPECT_DOUBLE_EQ(r->uso.dolares, coste("claude-haiku-5-5", r->uso));
}

TEST(FlujoModelo, FinalesYUso) {
    const std::string uso = ev({{"type", "message_start"},
                                {"message",
                                 {{"model", "claude-haiku-5-5"},
                                  {"usage",
                                   {{"input_tokens", 1000},
                                    {"output_tokens", 1},
                                    {"cache_read_input_tokens", 5000},
                                    {"cache_creation_input_tokens", 2000},
                                    {"cache_creation", {{"ephemeral_1h_input_tokens", 1500}}}}}}}}) +
                            ev({{"type", "message_delta"},
                                {"delta", {{"stop_reason", "max_tokens"}}},
                                {"usage", {{"output_tokens", 200}, {"input_tokens", -3}}}});
    auto r = leer_todo(uso);
    ASSERT_TRUE(r.ok());
    // The stop reason max_tokens is what marks a reply as cut; it is still a successful read, not
    // an error.
    EXPECT_TRUE(r->cortada);
    EXPECT_FALSE(r->rechazada);
    EXPECT_EQ(r->texto, "");
    EXPECT_TRUE(r->llamadas.empty());
    // The count of -3 is ignored and 1000 stays. In millionths of a dollar, at 0.1 in and 0.5 out:
    // input 1000 x 0.1 = 100, output 200 x 0.5 = 100, cache reads 5000 x 0.1 x 0.1 = 50, the 500
    // short writes x 0.1 x 1.25 = 62.5 and the 1500 one-hour writes x 0.1 x 2 = 300. The sum is
    // 612.5, or 0.0006125 dollars. The one-hour writes are part of the 2000, not added to them.
    EXPECT_EQ(r->uso, (UsoModelo{1000, 200, 5000, 2000, 1500, 0.0006125, true}));

    // A stop reason with no content and no message_start still counts as a reply. Compare the
    // "vacío" case in Errores, where message_start arrives without a stop reason and the result is
    // kVacio. With no model and no counts the cost is 0.
    auto rechazo = leer_todo(ev({{"type", "message_delta"}, {"delta", {{"stop_reason", "refusal"}}}}));
    ASSERT_TRUE(rechazo.ok());
    EXPECT_TRUE(rechazo->rechazada);
    EXPECT_EQ(rechazo->uso.dolares, 0.0);
    EXPECT_TRUE(rechazo->uso.estimado);
}

TEST(FlujoModelo, Precios) {
    struct Caso {
        const char* modelo;
        double entrada, salida;
    };
    // Prices are dollars per million tokens. A dated name gets the price of its base name, but the
    // shorter "claude-haiku-5" must not match "claude-haiku-5-5". An unknown or empty name costs 0
    // and raises no error.
    for (const Caso& c : {Caso{"claude-haiku-5-5", 0.1, 0.5}, Caso{"claude-haiku-5-5-20261001", 0.1, 0.5},
                          Caso{"claude-sonnet-5-5", 2, 10}, Caso{"claude-sonnet-5", 2, 10},
                          Caso{"claude-haiku-5", 0, 0}, Caso{"", 0, 0}, Caso{"otro", 0, 0}}) {
        EXPECT_EQ(precio_de(c.modelo).entrada, c.entrada) << c.modelo;
        EXPECT_EQ(precio_de(c.modelo).salida, c.salida) << c.modelo;
    }
    // One-hour writes above all writes count as all writes.
    UsoModelo u;
    // With 5000 one-hour writes out of only 1000, the count is capped at 1000: 1000 x 2 (price) x
    // 2 (one-hour factor) / 1e6 = 0.004. Without the cap it would be charged for 5000, and the
    // short writes, taken by subtraction, would go negative.
    u.escrito = 1000;
    u.escrito1h = 5000;
    EXPECT_DOUBLE_EQ(coste("claude-sonnet-5", u), 1000 * 2 * 2 / 1e6);
}

TEST(FlujoModelo, Errores) {
    struct Caso {
        const char* nombre;
        std::string flujo;
        std::string error;
    };
    const std::string inicio = ev({{"type", "message_start"}, {"message", {{"model", "m"}}}});
    // An overload gets a fixed text and its message "x" is dropped; other error types show the
    // service's message after a fixed start, which stands alone when there is none. Bytes that
    // hold no event read as an empty reply. The index 4000000000 fits 32 bits unsigned but not
    // signed, so a narrowing read would turn it negative and miss the upper bound. A delta for a
    // small unknown index is skipped, yet one out of range is an error.
    const Caso casos[] = {
        {"saturado", inicio + ev({{"type", "error"}, {"error", {{"type", "overloaded_error"}, {"message", "x"}}}}), kSaturado},
        {"otro error", inicio + ev({{"type", "error"}, {"error", {{"type", "api_error"}, {"message", "Se rompió"}}}}),
         "El servicio de IA devolvió un error: Se rompió"},
        {"error sin mensaje", ev({{"type", "error"}}), "El servicio de IA devolvió un error: "},
        {"vacío", inicio + ": ping\n\n", kVacio},
        {"no es un flujo", "{\"hola\":1}", kVacio},
        {"índice de bloque enorme",
         ev({{"type", "content_block_start"}, {"index", 1025}, {"content_block", {{"type", "text"}}}}),
         std::string(kCortada) + kIndiceFuera},
        {"delta con índice enorme", ev({{"type", "content_block_delta"}, {"index", 4000000000u}, {"delta", json::object()}}),
         std::string(kCortada) + kIndiceFuera},
    };
    for (const auto& c : casos) {
        auto r = leer_todo(c.flujo);
        ASSERT_FALSE(r.ok()) << c.nombre;
        EXPECT_EQ(r.error(), c.error) << c.nombre;
    }
    // Index 1024 is the highest one taken, with 1025 refused above. The 1024 empty places before
    // it must not show up in contenido.
    auto limite = leer_todo(ev({{"type", "content_block_start"}, {"index", 1024}, {"content_block", {{"type", "text"}, {"text", "a"}}}}));
    ASSERT_TRUE(limite.ok());
    EXPECT_EQ(limite->contenido, json::array({{{"type", "text"}, {"text", "a"}}}));
}

TEST(FlujoModelo, EventoDeMasDeOchoMiBCortaElFlujo) {
    LectorFlujo lector;
    // There is no line end in these bytes, so the event never closes and the reader has to keep
    // holding it.
    const std::string trozo(64 << 10, 'x');
    std::optional<std::string> error;
    std::size_t enviado = 0;
    // The second condition ends the loop even if no error ever comes: it sends at most two chunks
    // past the limit, then the ASSERT below fails instead of the test running forever.
    while (!error && enviado <= kEventoMaximo + trozo.size()) {
        error = lector.anadir(trozo);
        enviado += trozo.size();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, std::string(kCortada) + kEventoGrande);
    // Guards the other side of the limit: an error raised before more than kEventoMaximo bytes
    // were sent would refuse events of an allowed size.
    EXPECT_GT(enviado, kEventoMaximo);

    // Many whole events of any total size are fine: only one event is held.
    LectorFlujo largo;
    const std::string uno = ev({{"type", "ping"}, {"relleno", std::string(1000, 'y')}});
    // Over 10 MB goes through a single reader, more than the 8 MiB allowed for one event, so the
    // count must start again at each event's end.
    for (int i = 0; i < 10000; ++i) ASSERT_FALSE(largo.anadir(uno));
}

// What one reply may hold, with the inputs that once broke the program: a
// tool input 50,000 levels deep (100 KB) and a reply of endless text.
TEST(FlujoModelo, LimitesDeUnaRespuesta) {
    const std::string inicio = ev({{"type", "message_start"}, {"message", {{"model", "m"}}}});
    auto herramienta = [](std::size_t i, const json& input = json::object()) {
        return ev({{"type", "content_block_start"},
                   {"index", i},
                   {"content_block", {{"type", "tool_use"}, {"id", "t" + std::to_string(i)}, {"name", "n"}, {"input", input}}}});
    };
    // One input fragment. The text in parte is escaped as a JSON string, so it may hold half a key
    // or unbalanced brackets without spoiling the event around it.
    auto trozo_json = [](std::size_t i, const std::string& parte) {
        return ev({{"type", "content_block_delta"}, {"index", i}, {"delta", {{"type", "input_json_delta"}, {"partial_json", parte}}}});
    };
    auto fin = [](std::size_t i) { return ev({{"type", "content_block_stop"}, {"index", i}}); };
    // Nested arrays as text: anidado(2) is "[[]]". Built as a string, so the test never has to
    // create or destroy a deep JSON value itself.
    auto anidado = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    auto entrada_anidada = [&](std::size_t n) {
        return "{\"a\":" + anidado(n - 1) + "}";  // n levels, the object included
    };
    // Splits a long input over events of 8192 bytes: the 100,000 bytes of anidado(50000) make 13
    // fragments, none of them too deep or too big alone, so the limits must look at what has been
    // joined.
    auto en_trozos = [&](std::size_t i, const std::string& texto) {
        std::string flujo;
        for (std::size_t k = 0; k < texto.size(); k += 8192) flujo += trozo_json(i, texto.substr(k, 8192));
        return flujo;
    };
    auto texto = [](std::size_t bytes) {
        std::string flujo = ev({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
        const std::string pedazo(16384, 'a');
        // Rounds up to whole pieces of 16384 bytes: texto(16385) sends two. One byte over the
        // limit therefore goes past it, and the "casi" case stays below by whole pieces.
        for (std::size_t n = 0; n < bytes; n += pedazo.size())
            flujo += ev({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", pedazo}}}});
        return flujo;
    };
    std::string llamadas_64, llamadas_65;
    // Indexes 0 to 63 go to the first string and only index 64 to the second. The next line puts
    // the 64 in front, so the two cases differ in just one call.
    for (std::size_t i = 0; i < 65; ++i) (i < 64 ? llamadas_64 : llamadas_65) += herramienta(i) + fin(i);
    llamadas_65 = llamadas_64 + llamadas_65;
    // The input object plus 127 arrays make 128 levels, the first depth refused. Here it arrives
    // whole in content_block_start, a path that no fragment check would see.
    std::string hondo_en_inicio = "{\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"tool_use\","
                                  "\"id\":\"t\",\"name\":\"n\",\"input\":{\"a\":" + anidado(127) + "}}}";

    struct Caso {
        const char* nombre;
        std::string flujo;
        const char* error;  // nullptr: the reply is read
    };
    // Each limit is tried on both sides where it can be: 127 levels pass and 128 fail, 64 calls
    // pass and 65 fail. The wrapper {"a":"..."} adds 8 bytes to kEntradaMaxima, so that input is
    // only just too big. The 200 levels without a block stop show that depth is enforced even when
    // the block never closes.
    const Caso casos[] = {
        {"entrada de 50.000 niveles", herramienta(0) + en_trozos(0, anidado(50000)) + fin(0), kEntradaHonda},
        {"entrada de 128 niveles", herramienta(0) + trozo_json(0, entrada_anidada(128)) + fin(0), kEntradaHonda},
        {"entrada de 127 niveles", herramienta(0) + trozo_json(0, entrada_anidada(127)) + fin(0), nullptr},
        {"entrada honda sin cierre de bloque", herramienta(0) + trozo_json(0, anidado(200)), kEntradaHonda},
        {"entrada honda ya en el inicio del bloque", "data: " + hondo_en_inicio + "\n\n", kEntradaHonda},
        {"entrada de más de 256 KiB",
         herramienta(0) + en_trozos(0, "{\"a\":\"" + std::string(kEntradaMaxima, 'x') + "\"}") + fin(0), kEntradaGrande},
        {"texto de más de 1 MiB", texto(kTextoMaximo + 1), kTextoGrande},
        {"texto de casi 1 MiB", texto(kTextoMaximo - 32768), nullptr},
        {"64 herramientas", llamadas_64, nullptr},
        {"65 herramientas", llamadas_65, kDemasiadasLlamadas},
    };
    for (const auto& c : casos) {
        auto r = leer_todo(inicio + c.flujo);
        if (!c.error) {
            ASSERT_TRUE(r.ok()) << c.nombre << ": " << r.error();
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.nombre;
        // Limits end the reply with kCortada in front of the reason, unlike errors sent by the
        // service, which carry no such start.
        EXPECT_EQ(r.error(), std::string(kCortada) + c.error) << c.nombre;
    }

    // The deepest input taken is written back as it came.
    auto r = leer_todo(inicio + herramienta(0) + trozo_json(0, entrada_anidada(127)) + fin(0));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->llamadas.size(), 1u);
    // The leading :: is needed because the using line above makes plain json the nlohmann type,
    // which would hide the namespace of the same name. The input is checked in both places that
    // hold it, the call to run and the block to send back.
    EXPECT_EQ(::json::compacto(r->llamadas[0].entrada), entrada_anidada(127));
    EXPECT_EQ(::json::compacto(r->contenido[0]["input"]), entrada_anidada(127));
}

TEST(ErrorHttp, Reglas) {
    // A key of this shape, with the dv1. start and three parts, is the one whose 401 asks for a
    // reconnection; any other key with a 401 gets kRechazoClave.
    const std::string nube = "dv1." + std::string(36, 'b') + ".firma";
    std::string con_enes;  // 300 characters, 450 bytes
    for (int i = 0; i < 150; ++i) con_enes += "añ";
    // The expected cut is 200 characters, which are 300 bytes. Cutting at 200 bytes would split an
    // "ñ", as 66 pairs take 198 bytes, the next "a" is byte 199 and byte 200 is only half a
    // letter, leaving invalid UTF-8.
    std::string primeros;
    for (int i = 0; i < 100; ++i) primeros += "añ";
    auto msg = [](const std::string& m) { return json{{"error", {{"type", "x"}, {"message", m}}}}.dump(); };
    struct Caso {
        int estado;
        std::string clave, cuerpo, texto;
        bool reconectar = false;
        std::string reintentar;
    };
    // A spend limit comes as a 429 like any rate limit and only the error_code in details tells
    // them apart. It wins over the wait: with "30" given, the text is still kTopeDeGasto, as
    // waiting would not help.
    const std::string tope =
        json{{"type", "error"},
             {"error", {{"type", "rate_limit_error"}, {"message", "Spend limit"}, {"details", {{"error_code", "enforced_spend_limit_reached"}}}}}}
            .dump();
    const std::string espera(kEspera);
    // Waits round up, so nobody is told to return too early: 121 seconds become 3 minutes and 3601
    // become 2 hours, while 90 stays in seconds. Spaces around the number are dropped, and 1 has
    // its own singular wording. A date or a negative number counts as no wait, and a 500 ignores
    // the value altogether. Without a wait, a 429 shows the service's message if it has one, while
    // a 529 shows kSaturado whatever the message says.
    const Caso casos[] = {
        {429, "k", msg("Rate limited"), espera + "en 30 segundos.", false, "30"},
        {429, "k", "", espera + "en un segundo.", false, " 1 "},
        {529, "k", msg("Overloaded"), espera + "en 90 segundos.", false, "90"},
        {429, "k", msg("x"), espera + "en 60 minutos.", false, "3600"},
        {529, "k", msg("Overloaded"), espera + "en 3 minutos.", false, "121"},
        {429, "k", msg("x"), espera + "en 2 horas.", false, "3601"},
        {429, "k", tope, kTopeDeGasto},
        {429, "k", tope, kTopeDeGasto, false, "30"},
        {429, "k", msg("Demasiadas"), "Demasiadas", false, "Wed, 21 Oct 2026 07:28:00 GMT"},
        {529, "k", msg("Lleno"), kSaturado, false, "-5"},
        {500, "k", "no es json", "El servicio de IA devolvió un error (500). ", false, "30"},
        {401, nube, msg("x"), kReconectar, true},
        {401, "sk-otra", msg("x"), kRechazoClave},
        {403, "k", "", kRechazoClave},
        {403, "k", msg("Prohibido"), "Prohibido"},
        {429, "k", msg("Demasiadas"), "Demasiadas"},
        {429, "k", "<html>429</html>", kSaturado},
        {429, "k", msg(""), kSaturado},
        {529, "k", msg("Lleno"), kSaturado},
        {400, "k", msg(con_enes), primeros},
        {413, "k", msg("Grande"), "Grande"},
        {503, "k", msg("Caído"), "Caído"},
        {500, "k", "no es json", "El servicio de IA devolvió un error (500). "},
        {502, "k", msg("Pasarela"), "El servicio de IA devolvió un error (502). Pasarela"},
    };
    for (const auto& c : casos) {
        // The key goes before the status here, the reverse of the order in Caso. An unreadable
        // body must give a text too, never an exception.
        auto t = texto_error_http(c.clave, c.estado, c.cuerpo, c.reintentar);
        EXPECT_EQ(t.texto, c.texto) << c.estado << " " << c.cuerpo;
        EXPECT_EQ(t.reconectar, c.reconectar) << c.estado;
    }
}

}  // namespace

}  // namespace unidad_agente_proveedor_flujo_test
