// The request body, byte for byte, and the request id.

#include "agente/proveedor/peticion.hpp"

#include "agente/contexto.hpp"

#include <gtest/gtest.h>

#include "lib/redactor.hpp"
#include "soporte/secretos_dichos.hpp"

#include <regex>
#include <set>

namespace unidad_agente_proveedor_peticion_test {

namespace {

using namespace agente::proveedor;
using nlohmann::json;

TEST(CuerpoModelo, AgenteExacto) {
    auto a = proveedor_nube("https://x/api/ia/v1", "k");
    const std::vector<json> mensajes = {{{"role", "user"}, {"content", "Hola"}},
                                        {{"role", "assistant"}, {"content", json::array({{{"type", "text"}, {"text", "¿Sí?"}}})}}};
    // Keys are sorted at every level, which is what makes an exact comparison possible. Unset
    // options such as disena, tarea and peticion are left out, but potente is written even when
    // false. The text version is part of the body, so raising it means changing the expected
    // strings in this test and in Disenador.
    EXPECT_EQ(texto_cuerpo(cuerpo_agente(a, mensajes, true)),
              R"({"cache_control":{"type":"ephemeral"},"david":{"potente":false,"textos":{"sistema":"agente","version":"0.3.7"}},)"
              R"("max_tokens":8000,"messages":[{"content":"Hola","role":"user"},{"content":[{"text":"¿Sí?","type":"text"}],"role":"assistant"}],)"
              R"("model":"claude-haiku-5-5","output_config":{"effort":"low"},"stream":true,"thinking":{"type":"adaptive"}})");

    a.potente = true;
    a.disena = true;
    a.tarea = "diseno";
    a.peticion = "0f0e0d0c-0b0a-4908-8706-050403020100";
    a.esfuerzo = "high";
    // Passing false as the last argument adds tool_choice none, which the first body lacks. An
    // empty conversation is written as [], not null.
    EXPECT_EQ(texto_cuerpo(cuerpo_agente(a, {}, false)),
              R"({"cache_control":{"type":"ephemeral"},"david":{"disena":true,"peticion":"0f0e0d0c-0b0a-4908-8706-050403020100",)"
              R"("potente":true,"tarea":"diseno","textos":{"sistema":"agente","version":"0.3.7"}},"max_tokens":8000,"messages":[],)"
              R"("model":"claude-haiku-5-5","output_config":{"effort":"high"},"stream":true,"thinking":{"type":"adaptive"},)"
              R"("tool_choice":{"type":"none"}})");
}

TEST(CuerpoModelo, Disenador) {
    auto a = proveedor_nube("https://x", "k");
    a.modelo = "claude-sonnet-5";
    a.max_tokens = 32000;
    // The designer's body has no cache_control, unlike the agent's, and names its own system text;
    // the model and token limit come from the provider value set above.
    EXPECT_EQ(texto_cuerpo(cuerpo_disenador(a, {{{"role", "user"}, {"content", "kit"}}})),
              R"({"david":{"potente":false,"textos":{"sistema":"disenador","version":"0.3.7"}},"max_tokens":32000,)"
              R"("messages":[{"content":"kit","role":"user"}],"model":"claude-sonnet-5","output_config":{"effort":"low"},)"
              R"("stream":true,"thinking":{"type":"adaptive"}})");
}

TEST(CuerpoModelo, ClavesEnOrdenDeBytesEnTodosLosNiveles) {
    // Upper case sorts before lower case and "é" after every ASCII letter.
    const json mensaje = {{"role", "user"}, {"content", json::array({{{"zeta", 1}, {"Alfa", 2}, {"éxito", 3}, {"beta", {{"b", 1}, {"B", 2}}}}})}};
    const std::string texto = texto_cuerpo(cuerpo_agente(proveedor_nube("https://x", "k"), {mensaje}, true));
    // Only the fragment is searched, so other fields may change without touching this test. In
    // UTF-8 "é" starts with byte 0xC3, above "z" at 0x7A, and the nested "B" before "b" shows that
    // the order holds further down too.
    EXPECT_NE(texto.find(R"({"Alfa":2,"beta":{"B":2,"b":1},"zeta":1,"éxito":3})"), std::string::npos) << texto;
}

// What the program knows to be a secret leaves no text the model reads,
// whoever wrote it; the blocks' ties and the signed thinking stay as they were.
TEST(CuerpoModelo, SinSecretosConocidos) {
    // The secret is registered under a name in state shared by the whole process, not passed to
    // the body builder. It must be set before cuerpo_agente runs, because the hiding happens while
    // the body is built.
    lib::fijar_secreto("prueba.modelo", "Gato-Azul-77");
    const std::vector<json> mensajes = {
        {{"role", "user"}, {"content", "mi contraseña de obs es Gato-Azul-77"}},
        {{"role", "assistant"},
         {"content", json::array({{{"type", "thinking"}, {"thinking", "Gato-Azul-77"}, {"signature", "Gato-Azul-77"}},
                                  {{"type", "text"}, {"text", "Miro Gato-Azul-77"}},
                                  {{"type", "tool_use"}, {"id", "Gato-Azul-77"}, {"name", "Gato-Azul-77"},
                                   {"input", {{"datos", {{"inputName", "Gato-Azul-77"}}}}}}})}},
        {{"role", "user"},
         {"content", json::array({{{"type", "tool_result"}, {"tool_use_id", "Gato-Azul-77"},
                                   {"content", "texto: «Gato-Azul-77»"}}})}}};
    // The messages are copied out of a temporary body, and the checks below read that finished
    // copy, so changing the registered secret afterwards does not affect them.
    const json m = cuerpo_agente(proveedor_nube("https://x", "k"), mensajes, true)["messages"];
    lib::fijar_secreto("prueba.modelo", "");
    EXPECT_EQ(m[0]["content"], "mi contraseña de obs es [oculto]");
    const json& dicho = m[1]["content"];
    // The service verifies signed thinking, so even one replaced word would make it refuse the
    // block; it has to go back identical, secret included.
    EXPECT_EQ(dicho[0], mensajes[1]["content"][0]);
    EXPECT_EQ(dicho[1]["text"], "Miro [oculto]");
    // This id must equal the tool_use_id of the result checked below. Hiding either one would
    // leave an answer without its call, and hiding the name would point to a tool that does not
    // exist.
    EXPECT_EQ(dicho[2]["id"], "Gato-Azul-77");
    EXPECT_EQ(dicho[2]["name"], "Gato-Azul-77");
    // The value sits two levels down, so the replacement has to walk the whole input, not only its
    // top keys.
    EXPECT_EQ(dicho[2]["input"]["datos"]["inputName"], "[oculto]");
    EXPECT_EQ(m[2]["content"][0]["tool_use_id"], "Gato-Azul-77");
    EXPECT_EQ(m[2]["content"][0]["content"], "texto: «[oculto]»");
}

// A plan's text the model wrote, a page's error in a tool's answer and a
// message that carry a piece of the OBS password in use: the model reads
// none of those pieces.
TEST(CuerpoModelo, UnaPiezaDelSecretoEnUsoNoLlega) {
    lib::fijar_secreto("prueba.modelo", prueba::SECRETO_GUARDADO);
    std::vector<json> mensajes;
    // Each text goes in three ways, as a plain message, as a text block and as a tool result,
    // because each has a different shape and could be missed on its own.
    for (const auto& c : prueba::TEXTOS_CON_PIEZAS) {
        mensajes.push_back({{"role", "user"}, {"content", std::string(c.texto)}});
        mensajes.push_back({{"role", "assistant"}, {"content", json::array({{{"type", "text"}, {"text", std::string(c.texto)}}})}});
        mensajes.push_back({{"role", "user"},
                            {"content", json::array({{{"type", "tool_result"}, {"tool_use_id", "t"}, {"content", std::string(c.texto)}}})}});
    }
    // The search below runs on the whole serialized body, so a piece left in any field is found,
    // not just in the fields this test thought of.
    const std::string cuerpo = texto_cuerpo(cuerpo_agente(proveedor_nube("https://x", "k"), mensajes, true));
    lib::fijar_secreto("prueba.modelo", "");
    for (const auto& c : prueba::TEXTOS_CON_PIEZAS)
        for (std::string_view pieza : c.pieza) EXPECT_EQ(cuerpo.find(pieza), std::string::npos) << pieza << " en " << cuerpo;
}

// The program's own markers reach the cloud whole even when a short secret
// shares a piece with them; the secret typed by someone is still hidden.
TEST(CuerpoModelo, LosMarcadoresDelProgramaLleganEnteros) {
    // "sesion" and the "revision" inside the marker share "sion", so hiding by pieces would damage
    // the marker if it were not left out of the search.
    lib::fijar_secreto("prueba.modelo", "sesion");
    const std::vector<json> mensajes{
        {{"role", "user"},
         {"content", json::array({{{"type", "text"}, {"text", "{{david:guia:revision-con-ojos}}"}},
                                  {{"type", "text"}, {"text", "la Sesion {{david:guia:revision-con-ojos}}"}}})}}};
    const json cuerpo = cuerpo_agente(proveedor_nube("https://x", "k"), mensajes, true);
    lib::fijar_secreto("prueba.modelo", "");
    const json& bloques = cuerpo["messages"][0]["content"];
    EXPECT_EQ(bloques[0]["text"], "{{david:guia:revision-con-ojos}}");
    // Secret and marker share one string, so the marker has to be spared by its position and not
    // by skipping the whole text. "Sesion" is hidden although registered in lower case, so case
    // does not matter.
    EXPECT_EQ(bloques[1]["text"], "la [oculto] {{david:guia:revision-con-ojos}}");
}

// What the model receives of a conversation: every value the streamer
// typed for a secret, in any shape and across messages, is hidden, the
// program's own context is not touched, and an ordinary sentence reaches it
// as typed whichever password the program holds.
TEST(CuerpoModelo, LoQueElStreamerEscribeLlegaRedactado) {
    const auto a = proveedor_nube("https://x", "k");
    // The context holds words that look like someone giving a secret, "Token de alertas" followed
    // by a value, and it must still arrive intact.
    const std::string contexto = "OBS ahora:\n- «Token de alertas» [text_gdiplus_v3] · filtros: Color";
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        std::vector<agente::Vuelta> h;
        // Earlier messages each get a short answer, so the history alternates as a real one does.
        // The test registers no secret in this loop: what is hidden has to be recognised from the
        // conversation itself, even when the request for it and the value are in different
        // messages.
        for (std::string_view antes : c.antes)
            if (!antes.empty()) {
                h.push_back({"usuario", std::string(antes)});
                h.push_back({"david", "Vale."});
            }
        h.push_back({"usuario", std::string(c.texto)});
        const std::string cuerpo = texto_cuerpo(cuerpo_agente(a, agente::mensajes_del_turno(h, contexto), true));
        EXPECT_EQ(cuerpo.find(c.valor), std::string::npos) << c.texto << " en " << cuerpo;
        EXPECT_NE(cuerpo.find("- «Token de alertas» [text_gdiplus_v3] · filtros: Color"), std::string::npos) << cuerpo;
    }
    // The opposite risk: with a password registered, ordinary sentences must not lose words that
    // merely resemble it. Each stored password is tried against all the sentences in a single
    // conversation.
    for (std::string_view clave : prueba::CONTRASENAS_GUARDADAS) {
        lib::fijar_secreto("prueba.modelo", clave);
        std::vector<agente::Vuelta> h;
        for (std::string_view frase : prueba::FRASES_CORRIENTES) {
            h.push_back({"usuario", std::string(frase)});
            h.push_back({"david", "Hecho."});
        }
        const json m = cuerpo_agente(a, agente::mensajes_del_turno(h, contexto), true)["messages"];
        lib::fijar_secreto("prueba.modelo", "");
        // Each sentence and its answer make two messages, and the turn adds one more. The ASSERT
        // protects the indexing below, where the sentences sit at the even positions 0, 2, 4 and
        // so on.
        ASSERT_EQ(m.size(), 2 * prueba::FRASES_CORRIENTES.size() + 1);
        for (std::size_t i = 0; i < prueba::FRASES_CORRIENTES.size(); ++i)
            EXPECT_EQ(m[2 * i]["content"], prueba::FRASES_CORRIENTES[i]) << clave;
    }
}

TEST(UuidV4, FormaYAzar) {
    // The fixed 4 is the UUID version, and the first digit of the fourth group is 8, 9, a or b
    // because its two top bits are the variant. Only lower case is accepted.
    const std::regex forma("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> vistos;
    for (int i = 0; i < 200; ++i) {
        const std::string u = uuid_v4();
        ASSERT_EQ(u.size(), 36u);
        ASSERT_TRUE(std::regex_match(u, forma)) << u;
        vistos.insert(u);
    }
    // A version 4 UUID has 122 random bits, so a repeat among 200 means a broken or reseeded
    // generator, not bad luck.
    EXPECT_EQ(vistos.size(), 200u);
}

}  // namespace

}  // namespace unidad_agente_proveedor_peticion_test
