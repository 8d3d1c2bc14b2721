// The tags beside the program's own undo files: the key made once per user
// in the protected store, every kind of tampering refused, and every undo
// door (restore, receipt undo, plan undo, microphone chain removal) refusing
// a planted or edited file until the streamer names it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "agente/mod/comandos.hpp"
#include "agente/plan/diario.hpp"
#include "chat/comandos.hpp"
#include "chat/deshacer.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/corte.hpp"
#include "lib/base/utf8.hpp"
#include "nube/secreto.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/audio/cadena.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/comandos.hpp"
#include "obs/respaldo/firma.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "soporte/comandos_obs_falso.hpp"

namespace unidad_obs_respaldo_firma_test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using obs::respaldo::FalloFirmado;

class Firma : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        usar_cuenta("ana");
    }
    void usar_cuenta(const std::string& nombre) {
        fijar_entorno("APPDATA", (dir / nombre).string());
        fijar_entorno("XDG_DATA_HOME", (dir / nombre).string());
    }
    fs::path archivos() const { return dir / "archivos"; }
    fs::path escribir_propio(const std::string& nombre, const std::string& bytes) {
        auto r = obs::respaldo::escribir_nuevo_firmado(archivos(), fs::path(nombre).stem().string(), ".json", bytes);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return archivos() / nombre;
    }
    static std::string veredicto(const lib::Resultado<std::string, FalloFirmado>& r) {
        if (r.ok()) return "leído";
        return r.error().ajeno ? "ajeno" : "error";
    }
};

TEST_F(Firma, LaClaveSeHaceUnaVezPorUsuarioYSeGuardaEnLaCajaProtegida) {
    escribir_propio("obs-1.json", "{}");
    const fs::path clave = dir / "ana" / "david" / "clave-firmas";
    const std::string guardada = leer(clave);
    // The store's own line: never the key's bytes as they are.
    ASSERT_EQ(guardada.rfind("dpapi:", 0), 0u) << guardada;
    auto abierta = nube::leer_secreto(lib::utf8::recortar(guardada));
    ASSERT_TRUE(abierta.ok()) << abierta.error();
    EXPECT_EQ(abierta->size(), 32u);
    EXPECT_EQ(guardada.find(*abierta), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(clave.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Later tags use the same key: the file is not made again.
    escribir_propio("obs-2.json", "{}");
    EXPECT_EQ(leer(clave), guardada);
    EXPECT_EQ(veredicto(obs::respaldo::leer_firmado(archivos() / "obs-1.json", std::nullopt)), "leído");

    // Another account has another key: the same file, with its tag, is not
    // one of its own, and its own key is a different one.
    usar_cuenta("bea");
    EXPECT_EQ(veredicto(obs::respaldo::leer_firmado(archivos() / "obs-1.json", std::nullopt)), "ajeno");
    escribir_propio("obs-3.json", "{}");
    EXPECT_NE(*nube::leer_secreto(lib::utf8::recortar(leer(dir / "bea" / "david" / "clave-firmas"))), *abierta);
}

// A file written again and its tag are two files: every state a kill can
// leave between the writes (escribir_firmado's order: the new tag pending,
// then the file, then the tag's own name) reads, the old pair or the new one;
// the start-up tidy gives a pending tag its name or drops it, drops a tag
// without its file, and the program's temporary files.
TEST_F(Firma, UnParAMediasSigueLeyendoseYElArranqueLoDejaEntero) {
    const fs::path f = escribir_propio("plan-1.json", "viejo");
    auto tag = [&](const std::string& bytes) { return obs::respaldo::firma_de("plan-1.json", bytes).valor(); };
    auto poner = [](const fs::path& p, const std::string& t) { ASSERT_TRUE(lib::escribir_archivo_atomico(p, t).ok()); };
    const fs::path firma = obs::respaldo::ruta_firma(f), pendiente = obs::respaldo::ruta_firma_pendiente(f);
    auto leido = [&] {
        auto r = obs::respaldo::leer_firmado(f, std::nullopt);
        return r.ok() ? *r : "ajeno";
    };

    poner(pendiente, tag("nuevo"));  // killed after the pending tag
    EXPECT_EQ(leido(), "viejo");
    poner(f, "nuevo");  // killed after the file
    EXPECT_EQ(leido(), "nuevo");
    poner(f, "otro");  // bytes neither tag vouches for
    EXPECT_EQ(leido(), "ajeno");
    poner(f, "nuevo");

    // The tidy: the pending tag takes its name; one that vouches for nothing
    // goes, and so do a tag without its file and the temporary files.
    poner(archivos() / "plan-2.json", "dos");
    poner(obs::respaldo::ruta_firma_pendiente(archivos() / "plan-2.json"), tag("otro"));
    poner(archivos() / "plan-3.json.firma", tag("x"));
    poner(archivos() / ".plan-1.json.tmp-0123456789ab", "a medias");
    poner(archivos() / ".plan-1.json.firma.nueva.tmp-abcdef012345", "a medias");
    poner(archivos() / ".notas.tmp-mio", "de otro");
    const auto todo = [](std::string_view) { return true; };
    EXPECT_EQ(obs::respaldo::ordenar_firmas(archivos(), todo), 2u);
    EXPECT_EQ(lib::quitar_temporales(archivos()), 2u);
    EXPECT_TRUE(fs::exists(firma));
    EXPECT_FALSE(fs::exists(pendiente));
    EXPECT_EQ(leido(), "nuevo");
    EXPECT_FALSE(fs::exists(obs::respaldo::ruta_firma_pendiente(archivos() / "plan-2.json")));
    EXPECT_FALSE(fs::exists(archivos() / "plan-3.json.firma"));
    EXPECT_FALSE(fs::exists(archivos() / ".plan-1.json.tmp-0123456789ab"));
    EXPECT_TRUE(fs::exists(archivos() / ".notas.tmp-mio"));

    // A rewrite through the writer leaves the pair and no pending tag.
    ASSERT_TRUE(obs::respaldo::escribir_firmado(f, "tercero").ok());
    EXPECT_EQ(leido(), "tercero");
    EXPECT_FALSE(fs::exists(pendiente));
}

// A new file's tag takes the name first: a tag left alone by a kill keeps
// its name from a later file, which takes the next one, tagged.
TEST_F(Firma, UnaFirmaSolaNoLeDaSuNombreAOtroArchivo) {
    ASSERT_TRUE(lib::escribir_archivo_atomico(archivos() / "obs-7.json.firma", "hmac-sha256 00\n").ok());
    auto r = obs::respaldo::escribir_nuevo_firmado(archivos(), "obs-7", ".json", "{}");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->filename(), "obs-7-2.json");
    EXPECT_TRUE(obs::respaldo::leer_firmado(*r, std::nullopt).ok());
    EXPECT_FALSE(fs::exists(archivos() / "obs-7.json"));
}

// Each file written costs one flushed write (each whole-file write passes
// "temporal-escrito" once, for its one flushed temporary file): a name taken
// in the same second costs none, and a file with its tag inside is one
// write, new or written again; what it reads is the text without its tag.
TEST_F(Firma, UnaEscrituraPorArchivo) {
    const auto escrituras = [] { return lib::pasadas_por("temporal-escrito"); };
    ASSERT_TRUE(obs::respaldo::firma_de("x", "x").ok());  // the key, made once
    auto antes = escrituras();
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(obs::respaldo::escribir_nuevo_firmado(archivos(), "obs-7", ".json", "{}").ok());
    EXPECT_EQ(escrituras() - antes, 24u) << "a file and its tag, each once";
    EXPECT_TRUE(fs::exists(archivos() / "obs-7-12.json.firma"));

    const std::string texto = "{\n  \"cuando\": 7\n}";
    antes = escrituras();
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(obs::respaldo::escribir_nuevo_firmado_dentro(archivos(), "plan-7", ".json", texto).ok());
    EXPECT_EQ(escrituras() - antes, 12u);
    antes = escrituras();
    ASSERT_TRUE(obs::respaldo::escribir_firmado_dentro(archivos() / "plan-7.json", "{\n  \"cuando\": 8\n}").ok());
    EXPECT_EQ(escrituras() - antes, 1u);
    EXPECT_FALSE(fs::exists(archivos() / "plan-7.json.firma"));
    EXPECT_FALSE(fs::exists(archivos() / "plan-7-3.json.firma"));
    auto leido = obs::respaldo::leer_firmado(archivos() / "plan-7.json", std::nullopt);
    ASSERT_TRUE(leido.ok()) << leido.error().texto;
    EXPECT_EQ(*leido, "{\n  \"cuando\": 8\n}");
    // The file itself stays JSON, the tag its last key.
    const auto json_leido = nlohmann::ordered_json::parse(leer(archivos() / "plan-7.json"));
    EXPECT_EQ(json_leido.back().get<std::string>().rfind("hmac-sha256 ", 0), 0u);
    EXPECT_EQ(json_leido.size(), 2u);
    // Only a JSON object with keys can carry it.
    for (const char* malo : {"{}", "{\n}", "[\n1\n]", "{\"a\": 1}"})
        EXPECT_FALSE(obs::respaldo::con_firma_dentro("x.json", malo).ok()) << malo;
}

TEST_F(Firma, SoloPasaLoQueDavidEscribioOLoQueElStreamerNombra) {
    const std::string bytes = R"({"cuando": 5})";
    const fs::path propio = escribir_propio("obs-5.json", bytes);
    const fs::path otro = escribir_propio("obs-6.json", R"({"cuando": 6})");
    EXPECT_TRUE(fs::exists(archivos() / "obs-5.json.firma"));
    EXPECT_EQ(leer(propio), bytes);  // the file keeps its format

    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        std::optional<std::string> confirmado;
        const char* veredicto;
    };
    const fs::path f = archivos() / "x.json";
    const auto poner = [&](const std::string& contenido) { escribir(f, contenido); };
    // A file with its tag inside: a JSON object's text, the tag its last key.
    const std::string objeto = "{\n  \"cuando\": 5\n}";
    const auto dentro = [](const std::string& nombre, const std::string& texto) {
        return obs::respaldo::con_firma_dentro(nombre, texto).valor();
    };
    const auto firma_de = [&](const fs::path& p) { return leer(obs::respaldo::ruta_firma(p)); };
    const std::vector<Caso> casos = {
        {"el propio", [&] { fs::copy_file(propio, f); escribir(obs::respaldo::ruta_firma(f), *obs::respaldo::firma_de("x.json", bytes)); }, std::nullopt, "leído"},
        {"plantado sin firma", [&] { poner(bytes); }, std::nullopt, "ajeno"},
        {"editado tras firmar", [&] { poner(bytes + " "); escribir(obs::respaldo::ruta_firma(f), *obs::respaldo::firma_de("x.json", bytes)); }, std::nullopt, "ajeno"},
        {"firma de otro nombre", [&] { poner(bytes); escribir(obs::respaldo::ruta_firma(f), firma_de(propio)); }, std::nullopt, "ajeno"},
        {"firma de otro archivo", [&] { poner(bytes); escribir(obs::respaldo::ruta_firma(f), firma_de(otro)); }, std::nullopt, "ajeno"},
        {"firma basura", [&] { poner(bytes); escribir(obs::respaldo::ruta_firma(f), "hmac-sha256 00\n"); }, std::nullopt, "ajeno"},
        {"firma que es una carpeta", [&] { poner(bytes); fs::create_directory(obs::respaldo::ruta_firma(f)); }, std::nullopt, "ajeno"},
        {"firma dentro", [&] { poner(dentro("x.json", objeto)); }, std::nullopt, "leído"},
        {"firma dentro de otro nombre", [&] { poner(dentro("obs-5.json", objeto)); }, std::nullopt, "ajeno"},
        {"editado con la firma dentro", [&] { poner("{\n  \"cuando\": 6" + dentro("x.json", objeto).substr(15)); }, std::nullopt, "ajeno"},
        {"firma dentro basura", [&] { poner("{\n  \"cuando\": 5,\n  \"firma\": \"hmac-sha256 " + std::string(64, '0') + "\"\n}"); }, std::nullopt, "ajeno"},
        {"firma dentro y su firma fuera", [&] { poner(objeto); escribir(obs::respaldo::ruta_firma(f), *obs::respaldo::firma_de("x.json", objeto)); }, std::nullopt, "leído"},
        {"confirmado por su nombre", [&] { poner(bytes + " editado"); }, std::string("x.json"), "leído"},
        {"confirmado con otro nombre", [&] { poner(bytes); }, std::string("obs-5.json"), "ajeno"},
        {"confirmado vacío", [&] { poner(bytes); }, std::string(), "ajeno"},
        {"no está", [] {}, std::string("x.json"), "error"},
    };
    for (const auto& c : casos) {
        std::error_code ec;
        fs::remove_all(f, ec);
        fs::remove_all(obs::respaldo::ruta_firma(f), ec);
        c.preparar();
        auto r = obs::respaldo::leer_firmado(f, c.confirmado);
        EXPECT_EQ(veredicto(r), c.veredicto) << c.nombre;
        if (!r.ok() && r.error().ajeno) {
            EXPECT_EQ(r.error().texto, obs::respaldo::aviso_ajeno("x.json")) << c.nombre;
        }
    }
    EXPECT_EQ(obs::respaldo::aviso_ajeno("obs-1.json"),
              "«obs-1.json» no lleva la firma de david: no lo escribió david o alguien lo cambió después. No lo uso "
              "sin que me lo confirmes: si sabes de dónde sale, confirma que «obs-1.json» es un archivo que no "
              "escribió david y lo usaré igualmente.");
}

// Every undo door over the fake OBS.
class FirmaEnComandos : public prueba::ComandosObsFalso {
protected:
    void registrar() override {
        obs::respaldo::registrar(tabla, estados);
        obs::acciones::registrar(tabla, estados);
        chat::registrar(tabla, estados);
        agente::mod::registrar(tabla, estados);
    }
    void TearDown() override {
        chat::fijar_deshacer_plan({});
        ComandosObsFalso::TearDown();
    }
    // The restore reads and writes much; this fake answers what it does not
    // know with OBS's own refusal, and the restore tells those as steps.
    static prueba::ObsFalso::Opciones laxo() {
        prueba::ObsFalso::Opciones o;
        o.estricto = false;
        return o;
    }
    fs::path respaldos() { return *obs::respaldo::carpeta_respaldos(); }
    fs::path audio() { return *obs::audio::carpeta_audio(); }
    // What reached OBS apart from the handshake.
    std::size_t pedidos(const prueba::ObsFalso& f) const { return f.pedidos().size(); }
    static void editar(const fs::path& p) { std::ofstream(p, std::ios::app) << " "; }
    static json pregunta(const std::string& archivo) {
        return {{"tipo", "confirmarAjeno"}, {"archivo", archivo}, {"aviso", obs::respaldo::aviso_ajeno(archivo)}};
    }
    // A refusal that asks, then the same call with the name confirmed goes
    // through: `paso` tells an answer that went on.
    void pregunta_y_luego_pasa(prueba::ObsFalso& f, const std::string& comando, json args, const std::string& archivo,
                               const std::function<bool(const json&)>& paso) {
        const std::size_t antes = pedidos(f);
        EXPECT_EQ(llamar(comando, args), pregunta(archivo)) << comando;
        EXPECT_EQ(pedidos(f), antes) << comando << ": nothing may reach OBS";
        args["confirmarAjeno"] = "otro-" + archivo;
        EXPECT_EQ(llamar(comando, args), pregunta(archivo)) << comando;
        args["confirmarAjeno"] = archivo;
        const json r = llamar(comando, args);
        EXPECT_TRUE(paso(r)) << comando << ": " << r;
    }
};

TEST_F(FirmaEnComandos, UnRespaldoPlantadoOEditadoSePreguntaYConfirmadoSeRestaura) {
    prueba::ObsFalso f(laxo());
    // A restore first saves how OBS is now: an empty OBS answers that capture.
    f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"}, {"scenes", json::array()}});
    f.responder("GetInputList", {{"inputs", json::array()}});
    f.responder("GetVideoSettings", {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1920},
                                     {"outputHeight", 1080}, {"fpsNumerator", 30}, {"fpsDenominator", 1}});
    f.responder("GetProfileList", {{"currentProfileName", "Perfil"}, {"profiles", json::array({"Perfil"})}});
    f.responder("GetStreamStatus", {{"outputActive", false}});
    f.responder("GetRecordStatus", {{"outputActive", false}});
    f.responder("GetVirtualCamStatus", {{"outputActive", false}});
    conectar(f);
    obs::respaldo::Instantanea foto;
    foto.cuando = 7;
    foto.escenaActual = "Juego";
    const auto hay_pasos = [](const json& r) { return r.contains("pasos"); };
    const auto hecho = [](const json& r) { return r.value("tipo", "") == "hecho"; };

    // The program's own snapshot goes through untouched.
    auto propio = obs::respaldo::guardar(foto, respaldos());
    ASSERT_TRUE(propio.ok()) << propio.error();
    EXPECT_TRUE(hay_pasos(llamar("obs_restaurar", {{"archivo", "obs-7.json"}})));
    EXPECT_EQ(llamar("david_deshacer", {{"archivo", "obs-7.json"}})["tipo"], "hecho");

    editar(*propio);
    pregunta_y_luego_pasa(f, "obs_restaurar", {{"archivo", "obs-7.json"}}, "obs-7.json", hay_pasos);
    fs::copy_file(*propio, respaldos() / "obs-8.json");  // planted: a copy with no tag of its own
    pregunta_y_luego_pasa(f, "david_deshacer", {{"archivo", "obs-8.json"}}, "obs-8.json", hecho);
}

TEST_F(FirmaEnComandos, UnDiarioYUnaCadenaPlantadosSePreguntanYConfirmadosSeDeshacen) {
    prueba::ObsFalso f(laxo());
    conectar(f);
    using namespace agente::plan;
    Entrada e;
    e.que = "Emitir";
    e.ok = true;
    e.detalle = "hecho en OBS";
    e.inversoObs = agente::Inverso{agente::Inverso::Tipo::imposible, {}};
    Diario d{Plan{"p1", "Emitir", {}, std::nullopt, 1}, std::nullopt, {e}, 2};
    auto propio = guardar_diario(respaldos(), d);
    ASSERT_TRUE(propio.ok()) << propio.error();
    EXPECT_TRUE(llamar("david_deshacer_plan", {{"archivo", *propio}}).contains("pasos"));

    escribir(respaldos() / "plan-p2.json", escribir_diario(d));
    pregunta_y_luego_pasa(f, "david_deshacer_plan", {{"archivo", "plan-p2.json"}}, "plan-p2.json",
                          [](const json& r) { return r.contains("pasos"); });
    escribir(respaldos() / "plan-p3.json", escribir_diario(d));
    pregunta_y_luego_pasa(f, "david_deshacer", {{"archivo", "plan-p3.json"}}, "plan-p3.json",
                          [](const json& r) { return r.value("tipo", "") == "hecho"; });

    // A microphone chain: the program's own, then one with an edited list of
    // filters to take off.
    obs::audio::CadenaMicro cadena;
    cadena.entrada = "Mic";
    cadena.archivo = "micro-1.json";
    ASSERT_TRUE(obs::respaldo::escribir_firmado(audio() / "micro-1.json", obs::audio::cadena_a_texto(cadena)).ok());
    EXPECT_TRUE(llamar("audio_quitar_cadena", {{"archivo", "micro-1.json"}}).is_array());
    cadena.archivo = "micro-2.json";
    ASSERT_TRUE(obs::respaldo::escribir_firmado(audio() / "micro-2.json", obs::audio::cadena_a_texto(cadena)).ok());
    cadena.filtrosCreados = {"Compresor del streamer"};
    escribir(audio() / "micro-2.json", obs::audio::cadena_a_texto(cadena));
    pregunta_y_luego_pasa(f, "audio_quitar_cadena", {{"archivo", "micro-2.json"}}, "micro-2.json",
                          [](const json& r) { return r.is_array(); });
}

}  // namespace

}  // namespace unidad_obs_respaldo_firma_test
