// The plan journal: its exact bytes, a round trip that gives the same bytes,
// what makes a journal unreadable, and the file: written whole, never over
// another journal, opened only under a journal's name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agente/plan/diario.hpp"
#include "lib/base/archivos.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_plan_diario_test {

using namespace agente::plan;
using agente::Inverso;
using agente::Riesgo;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The sample that most tests here start from. It holds one step and one entry of each kind, obs
// and pc, one entry ok and one failed. BYTES_EJEMPLO is its written form, so a change to any value
// here must be made there too.
Diario diario_de_ejemplo() {
    Diario d;
    d.plan.id = "7340032";
    d.plan.titulo = "Dejar el micro «bien»";
    d.plan.creado = 1700000000;
    // The keys are given out of order on purpose: nlohmann::json keeps object keys sorted, so the
    // written bytes start with filterName, then inputName, then sceneName.
    d.plan.pasos.push_back(Paso{"Quitar el silencio",
                                Accion{accion::Obs{"SetInputMute", Json::parse(R"({"sceneName":"s","inputName":"Mic","filterName":"f"})")}},
                                Riesgo::cambia, "eco", false, true});
    // An integer beside a float: they must be written as 1 and 2.0, so the number's type survives
    // and not only its value.
    d.plan.pasos.push_back(Paso{"Modo juego", Accion{accion::Pc{"modo_juego", Json::array({1, 2.0})}}, Riesgo::cambia,
                                "turbo", true, true});
    d.respaldo = "obs-1700000000.json";
    Entrada obs;
    obs.que = "Quitar el silencio";
    obs.ok = true;
    obs.detalle = "hecho";
    obs.inversoObs = Inverso{Inverso::Tipo::peticiones, {{"SetInputMute", Json::parse(R"({"inputName":"Mic","inputMuted":true})")}}};
    Entrada pc;
    pc.que = "Modo juego";
    pc.ok = false;
    pc.detalle = "falló";
    // A pair whose second half is null is still a pair. It is written as a list of two, while an
    // entry with no inversoPc at all gets a bare null.
    pc.inversoPc = ParInverso{"quitar_modo_juego", nullptr};
    d.entradas = {obs, pc};
    d.cuando = 1700000005;
    return d;
}

// The journal's own keys come in the writer's fixed order, not sorted, while the free-form datos
// and request bodies are sorted. Accents and «» stay as raw UTF-8, unset optional fields of an
// entry are written as null, and there is no line break after the last brace. enVuelo, unset in
// the sample, leaves no key at all.
const char* const BYTES_EJEMPLO = R"({
  "plan": {
    "id": "7340032",
    "titulo": "Dejar el micro «bien»",
    "pasos": [
      {
        "que": "Quitar el silencio",
        "accion": {
          "tipo": "obs",
          "peticion": "SetInputMute",
          "datos": {
            "filterName": "f",
            "inputName": "Mic",
            "sceneName": "s"
          }
        },
        "riesgo": "cambia",
        "agente": "eco",
        "admin": false,
        "reversible": true
      },
      {
        "que": "Modo juego",
        "accion": {
          "tipo": "pc",
          "accion": "modo_juego",
          "argumentos": [
            1,
            2.0
          ]
        },
        "riesgo": "cambia",
        "agente": "turbo",
        "admin": true,
        "reversible": true
      }
    ],
    "palabra": null,
    "creado": 1700000000
  },
  "respaldo": "obs-1700000000.json",
  "entradas": [
    {
      "que": "Quitar el silencio",
      "ok": true,
      "detalle": "hecho",
      "inversoObs": {
        "tipo": "peticiones",
        "peticiones": [
          [
            "SetInputMute",
            {
              "inputMuted": true,
              "inputName": "Mic"
            }
          ]
        ]
      },
      "respaldoDavid": null,
      "inversoPc": null,
      "inversoAparato": null
    },
    {
      "que": "Modo juego",
      "ok": false,
      "detalle": "falló",
      "inversoObs": null,
      "respaldoDavid": null,
      "inversoPc": [
        "quitar_modo_juego",
        null
      ],
      "inversoAparato": null
    }
  ],
  "cuando": 1700000005
})";

}  // namespace

TEST(Diario, BytesExactosYVueltaCompleta) {
    const Diario d = diario_de_ejemplo();
    const std::string bytes = escribir_diario(d);
    EXPECT_EQ(bytes, BYTES_EJEMPLO);
    auto leido = leer_diario(bytes);
    ASSERT_TRUE(leido.ok()) << leido.error();
    EXPECT_EQ(*leido, d);
    // Not implied by the equality above: nlohmann::json holds 2 and 2.0 to be equal, so only the
    // bytes show that a float came back as a float.
    EXPECT_EQ(escribir_diario(*leido), bytes);
    // A line break or blanks after the last brace still read.
    EXPECT_TRUE(leer_diario(bytes + "\n").ok());
    // Only blanks may follow the last brace; the same journal form followed by " x" is refused in
    // Ilegibles.
    EXPECT_TRUE(leer_diario(bytes + " \t\r\n").ok());
}

TEST(Diario, FormasVacias) {
    Diario d;
    d.plan.id = "1";
    d.plan.titulo = "t";
    d.cuando = 3;
    const std::string bytes = escribir_diario(d);
    // The comma in the searched text also pins that an empty list stays on one line, with the next
    // key after it.
    EXPECT_NE(bytes.find("\"pasos\": [],"), std::string::npos);
    EXPECT_NE(bytes.find("\"respaldo\": null,"), std::string::npos);
    EXPECT_NE(bytes.find("\"entradas\": [],"), std::string::npos);
    auto leido = leer_diario(bytes);
    ASSERT_TRUE(leido.ok()) << leido.error();
    EXPECT_FALSE(leido->respaldo);

    // An inverse with an empty request list and no inverse at all are two different states. The
    // first is written as an object, the second as null, and reading must keep them apart.
    Entrada vacia{"q", true, "d", Inverso{Inverso::Tipo::peticiones, {}}, std::nullopt, std::nullopt, std::nullopt};
    d.entradas = {vacia, Entrada{"q", true, "d", std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    const std::string con = escribir_diario(d);
    // peticiones is the last key of its object, so a line break follows the bracket and not a
    // comma.
    EXPECT_NE(con.find("\"peticiones\": []\n"), std::string::npos);
    auto otra = leer_diario(con);
    ASSERT_TRUE(otra.ok()) << otra.error();
    EXPECT_EQ(otra->entradas[0].inversoObs, vacia.inversoObs);
    EXPECT_FALSE(otra->entradas[1].inversoObs);
}

// A running plan's journals, made with its plan's text kept from the first:
// byte for byte what the whole journal writes, in every shape a run passes
// through (no entry, a step in flight, no snapshot, an empty plan, a plan
// whose strings hold line breaks and quotes).
TEST(Diario, ElTextoDeUnPlanEnMarchaEsElDeSuDiario) {
    const Diario ejemplo = diario_de_ejemplo();
    Diario vacio;
    vacio.plan.id = "1";
    vacio.plan.titulo = "t";
    Diario raro = ejemplo;
    raro.plan.titulo = "dos\nlíneas \"y\" {llaves}\n  con blancos";
    raro.plan.pasos[0].que = "\n";
    raro.plan.palabra = "terminar";
    std::vector<Diario> casos;
    // Three bases with four shapes each give twelve cases. The changes to d pile up: the last
    // shape has no entries, no respaldo and a step in flight.
    for (const Diario& base : {ejemplo, vacio, raro}) {
        Diario d = base;
        casos.push_back(d);
        d.entradas.clear();
        casos.push_back(d);
        d.enVuelo = EnVuelo{0, Inverso{Inverso::Tipo::completo, {}}, std::nullopt};
        casos.push_back(d);
        d.respaldo.reset();
        // Step 3 lies past the end of each of these plans, which have two steps or none; both
        // writers must still agree on the text.
        d.enVuelo = EnVuelo{3, std::nullopt, std::vector<std::int64_t>{4, 9}};
        casos.push_back(d);
    }
    for (const Diario& d : casos) {
        const TextoDiario texto(d.plan);
        Diario resto = d;
        // The plan is emptied before the call, so the expected bytes can only come out if the
        // plan's text is taken from texto and not from the journal passed in.
        resto.plan = Plan{};
        EXPECT_EQ(texto.escribir(resto), escribir_diario(d)) << escribir_diario(d);
    }

    // One run's versions through one text: the entries grow one by one, the
    // step on its way comes and goes, and an entry that is not the one
    // written before at its place is written as it now is.
    Diario d = raro;
    // Made once, outside the loop, so whatever it keeps from one call meets the next version. The
    // plan must stay the same throughout; only entradas and enVuelo change.
    const TextoDiario texto(d.plan);
    // Same que and ok as the first entry, with the other fields changed, so telling entries apart
    // by their title alone would give the wrong text.
    Entrada otra = d.entradas[0];
    otra.detalle = "de \"otra\" forma\n";
    otra.inversoObs.reset();
    otra.respaldoDavid = "obs-2.json";
    const std::vector<Entrada> todas = {d.entradas[0], d.entradas[1], d.entradas[0]};
    std::vector<std::vector<Entrada>> versiones;
    // Prefixes of 0, 1, 2 and 3 entries, hence the <= in the condition. The cast is there because
    // iterator offsets are signed.
    for (std::size_t n = 0; n <= todas.size(); ++n) versiones.emplace_back(todas.begin(), todas.begin() + static_cast<std::ptrdiff_t>(n));
    // After growth come the harder changes: the middle entry replaced at the same length, then a
    // shrink to one different entry, then none, then two again. Text kept for a place must not
    // outlive the entry it was made from.
    versiones.push_back({d.entradas[0], otra, d.entradas[0]});
    versiones.push_back({otra});
    versiones.push_back({});
    versiones.push_back({d.entradas[0], d.entradas[1]});
    for (std::size_t i = 0; i < versiones.size(); ++i) {
        d.entradas = versiones[i];
        // Odd versions have a step in flight, numbered just after the entries: version 3 has three
        // entries and step 3. entradas must be set first, as its size is read here. The explicit
        // optional gives both branches a common type.
        d.enVuelo = i % 2 ? std::optional<EnVuelo>(EnVuelo{d.entradas.size(), std::nullopt, std::nullopt}) : std::nullopt;
        Diario resto = d;
        resto.plan = Plan{};
        EXPECT_EQ(texto.escribir(resto), escribir_diario(d)) << "versión " << i;
    }
}

TEST(Diario, LecturaTolerante) {
    const std::string plan = R"({"id":"1","titulo":"t","pasos":[],"palabra":null,"creado":1})";
    struct Caso {
        const char* nombre;
        std::string texto;
    };
    // What the reader forgives: unknown keys, any key order, a missing respaldo and missing
    // optional fields of an entry. An inverse may name its tipo after other keys, and "completo"
    // needs no request list.
    const Caso casos[] = {
        {"clave de más y otro orden", R"({"cuando":1,"extra":{"x":[1]},"entradas":[],"plan":)" + plan + "}"},
        {"sin respaldo", R"({"plan":)" + plan + R"(,"entradas":[],"cuando":1})"},
        {"entrada mínima", R"({"plan":)" + plan + R"(,"entradas":[{"que":"q","ok":true,"detalle":"d"}],"cuando":1})"},
        {"inverso con tipo al final y claves de más",
         R"({"plan":)" + plan + R"(,"entradas":[{"que":"q","ok":true,"detalle":"d","inversoObs":{"x":1,"tipo":"completo"}}],"cuando":1})"},
    };
    for (const auto& c : casos) {
        auto r = leer_diario(c.texto);
        EXPECT_TRUE(r.ok()) << c.nombre << ": " << r.error();
    }
}

TEST(Diario, Ilegibles) {
    // The same plan that reads well in LecturaTolerante, so each case that uses it fails for its
    // one defect and not for the plan.
    const std::string plan = R"({"id":"1","titulo":"t","pasos":[],"palabra":null,"creado":1})";
    // Wraps one entry in an otherwise valid journal. The minimal entry with que, ok and detalle
    // reads well in LecturaTolerante, so the altered or added field is what makes these fail.
    const auto con_entrada = [&](const std::string& entrada) {
        return R"({"plan":)" + plan + R"(,"entradas":[)" + entrada + R"(],"cuando":1})";
    };
    struct Caso {
        const char* nombre;
        std::string texto;
    };
    // Types are not converted ("true" is not true), tipo is case-sensitive, a pair has exactly two
    // items with text first, and cuando is a whole number, not negative. The repeated key needs a
    // check of its own, since a plain nlohmann parse would keep the last value.
    const Caso casos[] = {
        {"sin entradas", R"({"plan":)" + plan + R"(,"cuando":1})"},
        {"sin plan", R"({"entradas":[],"cuando":1})"},
        {"cuando negativo", R"({"plan":)" + plan + R"(,"entradas":[],"cuando":-1})"},
        {"cuando con decimales", R"({"plan":)" + plan + R"(,"entradas":[],"cuando":1.5})"},
        {"clave repetida", R"({"plan":)" + plan + R"(,"entradas":[],"cuando":1,"cuando":2})"},
        {"ok como texto", con_entrada(R"({"que":"q","ok":"true","detalle":"d"})")},
        {"que numérico", con_entrada(R"({"que":1,"ok":true,"detalle":"d"})")},
        {"Nada con mayúscula", con_entrada(R"({"que":"q","ok":true,"detalle":"d","inversoObs":{"tipo":"Nada"}})")},
        {"peticiones sin lista", con_entrada(R"({"que":"q","ok":true,"detalle":"d","inversoObs":{"tipo":"peticiones"}})")},
        {"par de tres", con_entrada(R"({"que":"q","ok":true,"detalle":"d","inversoPc":["a",1,2]})")},
        {"par sin texto", con_entrada(R"({"que":"q","ok":true,"detalle":"d","inversoAparato":[1,1]})")},
        {"algo tras el diario", R"({"plan":)" + plan + R"(,"entradas":[],"cuando":1} x)"},
        {"plan roto", R"({"plan":{"id":"1"},"entradas":[],"cuando":1})"},
        {"vacío", ""},
    };
    for (const auto& c : casos) EXPECT_FALSE(leer_diario(c.texto).ok()) << c.nombre;
}

class DiarioArchivo : public unidad::CarpetaTemporal {};

TEST_F(DiarioArchivo, DosDiariosDelMismoPlanNoSePisan) {
    const Diario d = diario_de_ejemplo();
    auto primero = guardar_diario(dir / "respaldos", d);
    auto segundo = guardar_diario(dir / "respaldos", d);
    ASSERT_TRUE(primero.ok()) << primero.error();
    ASSERT_TRUE(segundo.ok()) << segundo.error();
    // The name comes from the plan's id; when it is taken, a number starting at 2 is added, and
    // the first file is left as it was.
    EXPECT_EQ(*primero, "plan-7340032.json");
    EXPECT_EQ(*segundo, "plan-7340032-2.json");
    for (const auto& nombre : {*primero, *segundo}) {
        auto leido = abrir_diario(dir / "respaldos", nombre);
        ASSERT_TRUE(leido.ok()) << leido.error();
        // The tag stored in the file is not part of the Diario, so writing the opened journal
        // again gives the plain bytes without it.
        EXPECT_EQ(escribir_diario(*leido), BYTES_EJEMPLO);
    }
    // Nothing but the two journals is left in the folder (no temporary file).
    std::size_t archivos = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "respaldos"))
        archivos += e.is_regular_file() && e.path().extension() == ".json";
    EXPECT_EQ(archivos, 2u);
}

// A journal carries its tag inside: one file, each version one write, and
// still JSON that reads; a journal of an older version, its tag beside it,
// reads as it did.
TEST_F(DiarioArchivo, SuFirmaVaDentroYLosViejosSeLeen) {
    const fs::path carpeta = dir / "respaldos";
    Diario d = diario_de_ejemplo();
    auto nombre = guardar_diario(carpeta, d);
    ASSERT_TRUE(nombre.ok()) << nombre.error();
    // The second version is shorter than the first, so any bytes left over from the earlier write
    // would show up in the checks below.
    d.entradas.pop_back();
    ASSERT_TRUE(reescribir_diario(carpeta, *nombre, d).ok());
    std::vector<std::string> archivos;
    for (const auto& e : fs::directory_iterator(carpeta)) archivos.push_back(e.path().filename().string());
    // Exactly one name: the rewrite kept the file it was given, and no tag file lies beside it.
    EXPECT_EQ(archivos, std::vector<std::string>{*nombre});
    const std::string bytes = leer(carpeta / *nombre);
    EXPECT_TRUE(leer_diario(bytes).ok());
    // The written journal ends in a line break and a brace. Those two characters are cut off and
    // the firma key must follow, so the tag is the last key and all before it is the plain text.
    // rfind with position 0 matches only at the start.
    EXPECT_EQ(bytes.rfind(escribir_diario(d).substr(0, escribir_diario(d).size() - 2) + ",\n  \"firma\": \"hmac-sha256 ", 0), 0u);
    auto abierto = abrir_diario(carpeta, *nombre);
    ASSERT_TRUE(abierto.ok()) << abierto.error();
    EXPECT_EQ(*abierto, d);
    // Its body changed by hand, the tag inside vouches for nothing.
    std::string cambiado = bytes;
    // The entry of this name was popped above, but the plan's step still has it, so find succeeds.
    // The new text is also 10 bytes long and the file stays valid JSON: only the tag no longer
    // matches.
    cambiado.replace(cambiado.find("Modo juego"), 10, "Modo JUEGO");
    escribir(carpeta / *nombre, cambiado);
    ASSERT_FALSE(abrir_diario(carpeta, *nombre, std::nullopt).ok());
    // ajeno is how the caller tells that the journal's tag does not vouch for it.
    EXPECT_TRUE(abrir_diario(carpeta, *nombre, std::nullopt).error().ajeno);

    // An older journal: its bytes as they were, its tag beside it.
    auto viejo = obs::respaldo::escribir_nuevo_firmado(carpeta, "plan-viejo", ".json", BYTES_EJEMPLO);
    ASSERT_TRUE(viejo.ok()) << viejo.error();
    auto leido = abrir_diario(carpeta, "plan-viejo.json");
    ASSERT_TRUE(leido.ok()) << leido.error();
    // Compared with a fresh sample, as d lost its last entry above.
    EXPECT_EQ(*leido, diario_de_ejemplo());
}

TEST_F(DiarioArchivo, SoloNombresDeDiario) {
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before it is opened. Both files hold the same journal, which leaves the name as the only
    // difference between them.
    std::ofstream(dir / "plan-1.json") << escribir_diario(diario_de_ejemplo());
    std::ofstream(dir / "otro.json") << escribir_diario(diario_de_ejemplo());
    // Written by hand, so without david's tag: read only once it is named.
    EXPECT_TRUE(abrir_diario(dir, "plan-1.json").error().find("no lleva la firma de david") != std::string::npos);
    // The third argument names the very file to be read without a tag; with it the same journal
    // opens.
    EXPECT_TRUE(abrir_diario(dir, "plan-1.json", std::string("plan-1.json")).ok());
    for (const char* nombre : {"otro.json", "../plan-1.json", "plan-../1.json", "plan-.json", "plan-1.json/",
                               "plan-1.JSON", "/tmp/plan-1.json", "plan-a b.json", "plan-1.json\n"}) {
        EXPECT_FALSE(nombre_de_diario(nombre)) << nombre;
        // Opening must apply the name rule itself, not leave it to callers: otro.json exists here
        // with a readable journal and is still refused.
        EXPECT_FALSE(abrir_diario(dir, nombre).ok()) << nombre;
    }
    // The numbered form that guardar_diario gives to a second journal of one plan must pass the
    // same rule, or it could not be opened again.
    EXPECT_TRUE(nombre_de_diario("plan-4194304123-2.json"));
    EXPECT_FALSE(abrir_diario(dir, "plan-2.json").ok());  // missing
    // An id that cannot be part of a file name is never written.
    Diario malo = diario_de_ejemplo();
    // The id goes into the file name, so this one would give plan-../x.json, a path and not a
    // plain name.
    malo.plan.id = "../x";
    EXPECT_FALSE(guardar_diario(dir, malo).ok());
}

}  // namespace unidad_agente_plan_diario_test
