// The microphone chain on the in-memory OBS: the profiles' filters, the
// kinds this OBS lacks, the refusals before anything is created, the undo of
// a half-made chain (and what it says when that undo fails too), the receipt
// file and the chain taken off again when that file cannot be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/base/archivos.hpp"
#include "obs/acciones/audio.hpp"
#include "obs/audio/cadena.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_audio_cadena_test {

using namespace obs::audio;
using prueba::correr;
using prueba::ObsEnMemoria;
using Json = nlohmann::json;

namespace {

// Each test starts from its own temporary folder and an in-memory OBS already filled with the
// basic collection. Tests hand dir / "audio" to the chain as the receipts folder, then compare
// three things: the answer's text, the filters left on the input and the files left on disk. The
// helpers turn each of these into plain strings, so a whole state, order included, fits in one
// comparison.
class Cadena : public unidad::CarpetaTemporal {
protected:
    ObsEnMemoria obs;
    // An override replaces the base SetUp, so it has to be called by hand, and first.
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::coleccion_basica(obs);  // "Micro" has the user's own "Ganancia"
    }
    // A chain that was made gives a fixed marker, so a test that expects an error text fails with
    // a readable mismatch instead of asking a good result for its error.
    static std::string texto(const obs::ResultadoObs<CadenaMicro>& r) { return r.ok() ? "<cadena>" : r.error().mensaje; }
    // Names come in the order OBS holds them, so comparing the list also checks the order of the
    // chain. The input is dereferenced unchecked: it must exist in obs.
    std::vector<std::string> filtros(const std::string& entrada) {
        std::vector<std::string> n;
        for (const auto& f : obs.entrada(entrada)->filtros) n.push_back(f.nombre);
        return n;
    }
    // A missing folder gives an empty list, the same as an empty one, so an empty result means no
    // receipt either way. Don't call it while "audio" is a plain file, because directory_iterator
    // throws then.
    std::vector<std::string> archivos() {
        std::vector<std::string> n;
        if (std::filesystem::exists(dir / "audio"))
            for (const auto& e : std::filesystem::directory_iterator(dir / "audio")) n.push_back(e.path().filename());
        // directory_iterator promises no order, so the names are sorted to make comparisons
        // stable.
        std::sort(n.begin(), n.end());
        return n;
    }
    // Refuses one request type from its n-th occurrence on (1 for the first).
    void rechazar_desde(std::string tipo, int n, std::string por = "no") {
        // The lambda stays in obs after this call returns, so type, count and text are captured by
        // value. cuantos already counts the request being judged: with n = 1 the first one is
        // refused. The count covers the whole test, so a second try goes on from where the first
        // one left it.
        obs.rechazar = [this, tipo, n, por](const obs::Pedido& p) -> std::optional<std::string> {
            if (p.tipo == tipo && obs.cuantos(tipo) >= n) return por;
            return std::nullopt;
        };
    }
};

}  // namespace

// All profiles run on the same input, one after another. The checks after the loop read the
// filters the last case left behind, so Radio has to stay last in the table.
TEST_F(Cadena, LosTresPerfiles) {
    struct Caso {
        PerfilMicro perfil;
        std::vector<std::string> creados;
    };
    // Limpio has neither gate nor compressor. Equilibrado and Radio create the same names in the
    // same order, so only the settings can tell them apart.
    const std::vector<Caso> casos = {
        {PerfilMicro::Limpio, {"david · Supresión de ruido", "david · Limitador"}},
        {PerfilMicro::Equilibrado,
         {"david · Supresión de ruido", "david · Puerta de ruido", "david · Compresor", "david · Limitador"}},
        {PerfilMicro::Radio,
         {"david · Supresión de ruido", "david · Puerta de ruido", "david · Compresor", "david · Limitador"}},
    };
    // Incremented before each use, so the receipts are numbered 101, 102 and 103. Distinct numbers
    // keep the "-2" suffix out of the names compared below.
    std::uint64_t n = 100;
    for (const auto& c : casos) {
        // Cuts the list back to the user's "Ganancia". With the previous chain still on, the next
        // profile would be refused as already having one.
        obs.entrada("Micro")->filtros.resize(1);
        auto r = correr(preparar_micro(obs, std::string("Micro"), c.perfil, dir / "audio", ++n));
        ASSERT_TRUE(r.ok()) << texto(r);
        EXPECT_EQ(r->filtrosCreados, c.creados);
        EXPECT_TRUE(r->omitidos.empty());
        EXPECT_TRUE(r->verificado);
        EXPECT_EQ(r->archivo, "micro-" + std::to_string(n) + ".json");
        // The user's own filter stays first and untouched, and the chain is added after it.
        std::vector<std::string> esperados = {"Ganancia"};
        esperados.insert(esperados.end(), c.creados.begin(), c.creados.end());
        EXPECT_EQ(filtros("Micro"), esperados);
    }
    // The radio compressor, and decimals sent as floats, whole values as integers.
    const auto& f = obs.entrada("Micro")->filtros;
    // Position 0 is "Ganancia", so 1 is the suppressor, 2 the gate, 3 the compressor and 4 the
    // limiter.
    EXPECT_EQ(f[3].tipo, "compressor_filter");
    EXPECT_EQ(f[3].ajustes, (Json{{"ratio", 6.0}, {"threshold", -22.0}, {"attack_time", 4}, {"release_time", 50},
                                  {"output_gain", 4.0}}));
    // nlohmann::json compares 6.0 and 6 as equal, so the comparison above would not notice a wrong
    // number type. These two lines check it apart.
    EXPECT_TRUE(f[3].ajustes["ratio"].is_number_float());
    EXPECT_TRUE(f[3].ajustes["attack_time"].is_number_integer());
    EXPECT_EQ(f[1].ajustes, (Json{{"method", "rnnoise"}}));
    EXPECT_EQ(f[2].ajustes["open_threshold"], -26.0);
    EXPECT_EQ(f[4].ajustes, (Json{{"threshold", -3.0}, {"release_time", 60}}));
}

// With no input name the chain looks for the microphone by itself. The test then follows its
// receipt through the bytes on disk, the reading back, a name clash and the action receipt built
// from it.
TEST_F(Cadena, ElReciboEnDiscoYSusNombres) {
    auto r = correr(preparar_micro(obs, std::nullopt, PerfilMicro::Limpio, dir / "audio", 1700000000));
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(r->entrada, "Micro");  // found as the microphone
    auto texto_disco = lib::leer_archivo(dir / "audio" / "micro-1700000000.json");
    ASSERT_TRUE(texto_disco.ok());
    // The exact text fixes the key order, the two-space indent and the lack of a final newline,
    // which reading the file back would not show.
    EXPECT_EQ(*texto_disco,
              "{\n  \"entrada\": \"Micro\",\n  \"perfil\": \"limpio\",\n  \"filtrosCreados\": [\n    \"david · "
              "Supresión de ruido\",\n    \"david · Limitador\"\n  ],\n  \"omitidos\": [],\n  \"verificado\": true,\n  "
              "\"archivo\": \"micro-1700000000.json\"\n}");
    auto leida = leer_cadena(dir / "audio" / "micro-1700000000.json");
    ASSERT_TRUE(leida.ok()) << leida.error();
    // The comparison covers the whole struct, so a field that is written but not read back, or the
    // reverse, fails here.
    EXPECT_EQ(*leida, *r);

    // A second chain in the same second (another input) keeps the first receipt.
    obs.entradas.push_back({"Micro 2", "pulse_input_capture"});
    // The number repeats on purpose: "micro-1700000000.json" is taken, so this chain has to move
    // to "micro-1700000000-2.json" instead of overwriting it.
    auto otra = correr(preparar_micro(obs, std::string("Micro 2"), PerfilMicro::Limpio, dir / "audio", 1700000000));
    ASSERT_TRUE(otra.ok()) << texto(otra);
    EXPECT_EQ(otra->archivo, "micro-1700000000-2.json");
    // Both files are read back: the second carries its suffixed name, and the first still belongs
    // to "Micro".
    EXPECT_EQ(leer_cadena(dir / "audio" / "micro-1700000000-2.json")->archivo, "micro-1700000000-2.json");
    EXPECT_EQ(leer_cadena(dir / "audio" / "micro-1700000000.json")->entrada, "Micro");

    // The action receipt is built from the chain's result and the time given. Its text counts and
    // names the created filters, and it carries the name of the chain's file.
    auto recibo = obs::acciones::recibo_preparar_micro(otra, 1700000000);
    ASSERT_TRUE(recibo.ok());
    EXPECT_EQ(*recibo, (obs::acciones::Recibo{"audio.preparar_micro", "Filtros del micro «Micro 2»",
                                              "sin la cadena de david",
                                              "2 filtros: david · Supresión de ruido, david · Limitador", true,
                                              "micro-1700000000-2.json", true, 1700000000}));
}

// A filter kind that OBS does not offer is left out with its reason, and the chain still succeeds
// with the others.
TEST_F(Cadena, TiposQueEsteObsNoTiene) {
    // No noise suppression kind is listed, so three of the four filters of Equilibrado remain.
    obs.tipos_de_filtro = std::vector<std::string>{"noise_gate_filter", "compressor_filter", "limiter_filter"};
    auto r = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Equilibrado, dir / "audio", 5));
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(r->filtrosCreados.size(), 3u);
    EXPECT_EQ(r->omitidos, std::vector<std::string>{"Supresión de ruido (este OBS no tiene supresión de ruido)"});
    // When something was left out, the text gives only the count of created filters and then names
    // what is missing.
    EXPECT_EQ(obs::acciones::recibo_preparar_micro(r, 5)->despues,
              "3 filtros; no se pudieron poner: Supresión de ruido (este OBS no tiene supresión de ruido)");
    // An empty list tests nothing: every filter is tried.
    obs.entrada("Micro")->filtros.resize(1);
    obs.tipos_de_filtro = std::vector<std::string>{};
    auto todos = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Equilibrado, dir / "audio", 6));
    ASSERT_TRUE(todos.ok());
    EXPECT_EQ(todos->filtrosCreados.size(), 4u);
}

// Three refusals in a row: an unknown name, a chain already on, and no microphone to find. The
// counts at the end cover all of them together.
TEST_F(Cadena, RechazosAntesDeCrearNada) {
    // Only the capital differs from the existing "Micro", so this shows that names are matched
    // exactly.
    EXPECT_EQ(texto(correr(preparar_micro(obs, std::string("micro"), PerfilMicro::Limpio, dir / "audio", 1))),
              "En OBS no hay ninguna fuente que se llame «micro»");
    // Limpio has no compressor, yet "david · Compresor" is named in the refusal: what blocks is a
    // david filter being there, not a clash with the chosen profile. "Ganancia" is not named.
    obs.entrada("Micro")->filtros.push_back({"david · Compresor", "compressor_filter"});
    obs.entrada("Micro")->filtros.push_back({"david · Limitador (david)", "limiter_filter"});
    EXPECT_EQ(texto(correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Limpio, dir / "audio", 1))),
              "«Micro» ya tiene la cadena de david (david · Compresor, david · Limitador (david)). Para cambiarla, "
              "quita antes esa (o ajusta sus filtros) en vez de poner otra encima");
    // Relies on the basic collection holding its capture input at position 2. A change in that
    // order would remove another input and leave the microphone to be found.
    obs.entradas.erase(obs.entradas.begin() + 2);  // no capture input left
    EXPECT_EQ(texto(correr(preparar_micro(obs, std::nullopt, PerfilMicro::Limpio, dir / "audio", 1))),
              "No encuentro ningún micro en OBS. Añade tu micrófono como fuente de audio y vuelve a pedirlo.");
    EXPECT_EQ(obs.cuantos("CreateSourceFilter"), 0);
    EXPECT_TRUE(archivos().empty());
}

// The first try undoes itself fully. In the second the undo is refused for one filter, which has
// to stay named in the answer.
TEST_F(Cadena, UnaCadenaAMediasSeQuitaYSiNoSeDiceQueQueda) {
    // Two filters are already on when the third creation is refused, so there is something to
    // undo.
    rechazar_desde("CreateSourceFilter", 3, "sin memoria");
    auto r = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Radio, dir / "audio", 1));
    EXPECT_EQ(texto(r), "No se pudo preparar el micro y se quitó lo que ya se había puesto: OBS rechazó la petición "
                        "(código 600): sin memoria");
    EXPECT_EQ(filtros("Micro"), std::vector<std::string>{"Ganancia"});
    EXPECT_TRUE(archivos().empty());

    // The undo refused for the second filter: the answer names what stayed.
    obs.rechazar = [this](const obs::Pedido& p) -> std::optional<std::string> {
        // The count is not reset between the tries, so this limit has to lie beyond the creations
        // the first try already asked for.
        if (p.tipo == "CreateSourceFilter" && obs.cuantos("CreateSourceFilter") >= 7) return "sin memoria";
        // Only the gate's removal is refused. The undo has to go on past that failure, or more
        // than the gate would remain below.
        if (p.tipo == "RemoveSourceFilter" && p.datos->at("filterName") == "david · Puerta de ruido") return "ocupado";
        return std::nullopt;
    };
    auto mal = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Radio, dir / "audio", 2));
    // The answer joins both failures: why the chain stopped, and which filter is still on, with
    // the reason for that one.
    EXPECT_EQ(texto(mal), "No se pudo preparar el micro: OBS rechazó la petición (código 600): sin memoria. Tampoco "
                          "se pudo quitar todo lo que ya se había puesto; en «Micro» sigue: david · Puerta de ruido: "
                          "OBS rechazó la petición (código 600): ocupado. Quítalo a mano en sus filtros de OBS");
    EXPECT_EQ(filtros("Micro"), (std::vector<std::string>{"Ganancia", "david · Puerta de ruido"}));
    // No receipt is written for a half-made chain, even when a filter stays, so the message is
    // what tells the user about it.
    EXPECT_TRUE(archivos().empty());
}

// Without a receipt nothing on disk would say which filters to take off later, so a failed write
// undoes a chain that OBS had accepted in full.
TEST_F(Cadena, SinReciboNoSeQuedanLosFiltros) {
    // A plain file takes the folder's name, so no receipt can be written under it. The unnamed
    // stream closes at the end of this statement, so the file is in place before the chain starts.
    std::ofstream(dir / "audio") << "no es una carpeta";
    auto r = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Equilibrado, dir / "audio", 3));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().tipo, obs::TipoErrorObs::Protocolo);
    // Only the start and the end are compared, because the text between the brackets describes the
    // file failure and can differ between systems.
    EXPECT_TRUE(r.error().mensaje.starts_with("No se pudo guardar con qué quitar los filtros (")) << r.error().mensaje;
    EXPECT_TRUE(r.error().mensaje.ends_with("), así que los he vuelto a quitar: el micro queda como estaba"))
        << r.error().mensaje;
    EXPECT_EQ(filtros("Micro"), std::vector<std::string>{"Ganancia"});
    // So the next try is not refused as "already has the chain".
    std::filesystem::remove(dir / "audio");
    EXPECT_TRUE(correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Equilibrado, dir / "audio", 4)).ok());

    // And when taking them off fails too, the answer says which stayed.
    obs.entrada("Micro")->filtros.resize(1);
    // "audio" is now a folder with the receipt of the good try in it. remove would fail on a
    // folder that is not empty, so remove_all is needed before the plain file can take its place.
    std::filesystem::remove_all(dir / "audio");
    std::ofstream(dir / "audio") << "x";
    // A limit of 1 refuses each removal from here on, whatever the earlier undo added to the
    // count.
    rechazar_desde("RemoveSourceFilter", 1, "ocupado");
    auto mal = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Limpio, dir / "audio", 5));
    ASSERT_FALSE(mal.ok());
    EXPECT_NE(mal.error().mensaje.find("en «Micro» sigue: david · Supresión de ruido: OBS rechazó la petición "
                                       "(código 600): ocupado; david · Limitador: "),
              std::string::npos)
        << mal.error().mensaje;
    // With filters still on, the answer must not claim that the microphone is as it was.
    EXPECT_EQ(mal.error().mensaje.find("como estaba"), std::string::npos);
}

TEST_F(Cadena, ListarYQuitar) {
    const auto a = dir / "audio";
    // The receipt's own "archivo" is set to another name on purpose: the listing has to report the
    // name found on disk. An ASSERT inside the lambda leaves only the lambda, not the test.
    auto escribir = [&](const std::string& nombre, const std::string& entrada) {
        CadenaMicro c{entrada, PerfilMicro::Limpio, {"david · Limitador"}, {}, true, "otro-nombre.json"};
        ASSERT_TRUE(lib::escribir_archivo_atomico(a / nombre, cadena_a_texto(c)).ok());
    };
    escribir("micro-9.json", "nueve");
    escribir("micro-abc.json", "letras");
    escribir("micro-10.json", "diez");
    escribir("micro-10-2.json", "diez bis");
    escribir("micro-8.json.quitada", "quitada");
    // Neither broken JSON nor an unknown profile may stop the listing. Both files have the highest
    // numbers, so they would come first if they were not skipped.
    ASSERT_TRUE(lib::escribir_archivo_atomico(a / "micro-11.json", "{no es json").ok());
    ASSERT_TRUE(lib::escribir_archivo_atomico(a / "micro-12.json", R"({"entrada":"x","perfil":"fuerte"})").ok());
    std::vector<std::string> orden;
    for (const auto& c : leer_cadenas(a)) orden.push_back(c.entrada + "=" + c.archivo);
    // Highest number first, compared as numbers: 10 with suffix 2, then 10 without suffix, then 9.
    // "abc" has no number, counts as 0 and goes last. The ".quitada" file is not listed.
    EXPECT_EQ(orden, (std::vector<std::string>{"diez bis=micro-10-2.json", "diez=micro-10.json", "nueve=micro-9.json",
                                               "letras=micro-abc.json"}));
    EXPECT_TRUE(leer_cadenas(dir / "no-existe").empty());

    // A filter deleted by hand: one failure, the rest removed, the receipt stays.
    auto puesta = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Equilibrado, a, 20));
    ASSERT_TRUE(puesta.ok()) << texto(puesta);
    auto& f = obs.entrada("Micro")->filtros;
    // With "Ganancia" at 0 and the suppressor at 1, position 2 is the gate. Erasing it here
    // imitates a user who deleted it in OBS.
    f.erase(f.begin() + 2);  // "david · Puerta de ruido"
    // The result has one text for each filter that could not be removed. The loop over the chain
    // does not stop at the failure, as the filters left afterwards show.
    auto fallos = correr(quitar_cadena(obs, *puesta));
    EXPECT_EQ(fallos, std::vector<std::string>{"david · Puerta de ruido: OBS rechazó la petición (código 600): No "
                                               "filter was found in the source `Micro` with that name."});
    EXPECT_EQ(filtros("Micro"), std::vector<std::string>{"Ganancia"});

    // Marking renames the file by adding ".quitada", which takes it out of the listing but keeps
    // its contents. A second mark fails because the original name is gone.
    ASSERT_TRUE(marcar_quitada(a, "micro-20.json").ok());
    EXPECT_TRUE(std::filesystem::exists(a / "micro-20.json.quitada"));
    EXPECT_FALSE(std::filesystem::exists(a / "micro-20.json"));
    EXPECT_FALSE(marcar_quitada(a, "micro-20.json").ok());
}

TEST(NombreDeCadena, SoloLosDeLaCarpeta) {
    for (const char* bueno : {"micro-1.json", "micro-1700000000-2.json", "micro-abc.json"})
        EXPECT_TRUE(es_nombre_de_cadena(bueno)) << bueno;
    // The whole name has to match, so separators, spaces, another prefix and anything after
    // ".json" are refused, as is an empty name.
    for (const char* malo : {"micro-1.json.quitada", "../micro-1.json", "micro-1/x.json", "micro-1 .json",
                             "micro-1.jsonx", "obs-1.json", "micro-1\\a.json", ""})
        EXPECT_FALSE(es_nombre_de_cadena(malo)) << malo;
    // The pair is the number and the clash suffix, with 0 when there is no suffix.
    EXPECT_EQ(numero_de_cadena("micro-10.json"), (std::pair<std::uint64_t, std::uint64_t>{10, 0}));
    EXPECT_EQ(numero_de_cadena("micro-+7.json"), (std::pair<std::uint64_t, std::uint64_t>{7, 0}));
    EXPECT_EQ(numero_de_cadena("micro-10-3.json"), (std::pair<std::uint64_t, std::uint64_t>{10, 3}));
    // Twenty nines do not fit in 64 bits. Overflow gives {0, 0}, the same as a name with no proper
    // number, and not a cut-down value.
    EXPECT_EQ(numero_de_cadena("micro-99999999999999999999.json"), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
    EXPECT_EQ(numero_de_cadena("micro-1a.json"), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

// A filter of the streamer's own of a kind the chain puts on is said, and a
// second one goes on only when they confirm.
TEST_F(Cadena, UnFiltroPropioDelMismoTipoPideConfirmarAntesDeApilar) {
    auto& propios = obs.entrada("Micro")->filtros;
    propios.push_back({"Mi supresor", "noise_suppress_filter", Json::object(), true});  // the older kind: same job
    propios.push_back({"Compresor viejo", "compressor_filter", Json::object(), true});
    // A copy of the names, taken before the call, to prove that a refusal leaves the input alone.
    const auto antes = filtros("Micro");

    auto r = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Equilibrado, dir / "audio", 1));
    ASSERT_FALSE(r.ok());
    // Each filter in the way is named with its kind in plain words, in the order it has on the
    // input.
    EXPECT_EQ(r.error().mensaje,
              "«Micro» ya tiene 2 filtros del mismo tipo que la cadena: «Mi supresor» (supresión de ruido), «Compresor "
              "viejo» (compresor). Poner la cadena encima procesaría tu voz dos veces. Si aun así quieres ponerla, "
              "confírmalo y david lo hace.");
    EXPECT_EQ(filtros("Micro"), antes);
    EXPECT_FALSE(std::filesystem::exists(dir / "audio" / "micro-1.json"));

    // The clean profile has no compressor: only the suppressor is in the way.
    auto limpio = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Limpio, dir / "audio", 2));
    ASSERT_FALSE(limpio.ok());
    EXPECT_TRUE(limpio.error().mensaje.starts_with(
        "«Micro» ya tiene un filtro del mismo tipo que la cadena: «Mi supresor» (supresión de ruido). "))
        << limpio.error().mensaje;

    // The last argument is the user's confirmation. With it all four filters are created, although
    // the user's own two are still there.
    auto confirmado = correr(preparar_micro(obs, std::string("Micro"), PerfilMicro::Equilibrado, dir / "audio", 3, true));
    ASSERT_TRUE(confirmado.ok()) << texto(confirmado);
    EXPECT_EQ(confirmado->filtrosCreados.size(), 4u);
}

}  // namespace unidad_obs_audio_cadena_test
