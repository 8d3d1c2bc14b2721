// The updater against a feed and a package on the fake cloud, signed by a key
// the test makes: only a newer version is offered, only a package whose
// signature verifies against the program's key is kept, and every tampered
// variant is refused with its own text.

#include "shell_updater/actualizar.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "contexto/actualizaciones.hpp"
#include "lib/despacho.hpp"
#include "lib/estados.hpp"
#include "lib/eventos.hpp"
#include "programa/programa.hpp"
#include "shell_updater/firma.hpp"
#include "shell_updater/version.hpp"
#include "soporte/con_nube.hpp"
#include "soporte/minisign.hpp"

namespace unidad_shell_updater_actualizar_test {

namespace {

using nlohmann::json;
using Guion = prueba::GuionHttp;
using shell_updater::Progreso;
using namespace std::chrono_literals;

TEST(VersionActualizacion, OrdenDeVersiones) {
    // Dereferences the result without a check, so it is meant only for texts that do parse.
    auto v = [](const char* t) { return *shell_updater::leer_version(t); };
    EXPECT_LT(shell_updater::comparar(v("0.3.7"), v("0.3.8")), 0);
    // Parts compare as numbers: 10 is above 3, although "10" sorts before "3" as text. The same
    // holds for beta.2 and beta.11 below.
    EXPECT_LT(shell_updater::comparar(v("0.3.7"), v("0.10.0")), 0);
    EXPECT_LT(shell_updater::comparar(v("1.0.0-beta.2"), v("1.0.0-beta.11")), 0);
    // A pre-release comes before its own release, while build metadata after "+" does not count at
    // all.
    EXPECT_LT(shell_updater::comparar(v("1.0.0-rc.1"), v("1.0.0")), 0);
    EXPECT_EQ(shell_updater::comparar(v("1.0.0+abc"), v("1.0.0")), 0);
    // The version becomes part of the saved package's file name, which makes it matter that a text
    // with slashes is refused along with the malformed numbers.
    for (const char* malo : {"1.0", "01.0.0", "1.0.0-", "a.b.c", "1.0.0/../x", ""})
        EXPECT_FALSE(shell_updater::leer_version(malo)) << malo;
}

TEST(ProgresoActualizacion, UnEventoCada250msYElQueLlegaAlTotal) {
    // Times are passed in by hand, so the test needs no sleeping and does not depend on the
    // machine's load.
    const auto t0 = Progreso::Reloj::time_point(10s);
    Progreso p(t0);
    ASSERT_TRUE(p.trozo(100, 1000, t0)) << "the first chunk always gives an event";
    EXPECT_FALSE(p.trozo(100, 1000, t0 + 100ms));
    // At 260 ms the 250 ms interval has passed. The event reports 300 bytes, because the chunk
    // that gave no event at 100 ms was still added to the sum.
    auto e = p.trozo(100, 1000, t0 + 260ms);
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, json({{"downloaded", 300}, {"total", 1000}, {"phase", "downloading"}}));
    // Only 10 ms after the last event, but 300 + 700 reaches the announced 1000.
    auto fin = p.trozo(700, 1000, t0 + 270ms);
    ASSERT_TRUE(fin) << "reaching the announced total gives its event at once";
    EXPECT_EQ((*fin)["downloaded"], 1000);
    // Without a total, and with a clock that went back: no event.
    Progreso q(t0);
    ASSERT_TRUE(q.trozo(1, std::nullopt, t0));
    EXPECT_FALSE(q.trozo(1, std::nullopt, t0 - 5s));
    // The interval counts from the last event at t0, so 300 ms later one is due again; an unknown
    // total reads as null.
    EXPECT_EQ((*q.trozo(1, std::nullopt, t0 + 300ms))["total"], nullptr);
    EXPECT_EQ(Progreso::instalando(), json({{"downloaded", 0}, {"total", nullptr}, {"phase", "installing"}}));
}

TEST(FirmaActualizacion, LaClaveIncluidaSeLeeYLasFirmasSeComprueban) {
    // Covers the key built into the program, which the other cases replace with keys made here.
    EXPECT_TRUE(shell_updater::leer_clave_publica(shell_updater::clave_publica()).ok());
    prueba::FirmaMinisign buena, otra;
    auto clave = *shell_updater::leer_clave_publica(buena.publica());
    const std::string datos = "paquete de prueba";
    EXPECT_TRUE(shell_updater::verificar_firma(clave, datos, buena.firmar(datos)).ok());
    // The signer can make two forms of signature, chosen by this flag, and both must verify.
    EXPECT_TRUE(shell_updater::verificar_firma(clave, datos, buena.firmar(datos, false)).ok());
    EXPECT_FALSE(shell_updater::verificar_firma(clave, datos + "!", buena.firmar(datos)).ok());
    // A well-formed signature from another key gives the same error as altered data; the
    // unreadable error is kept for text that is not a signature.
    EXPECT_EQ(shell_updater::verificar_firma(clave, datos, otra.firmar(datos)).error(), shell_updater::kFirmaInvalida);
    // The trusted comment is covered by the global signature.
    std::string firma = QByteArray::fromBase64(QByteArray::fromStdString(buena.firmar(datos))).toStdString();
    const auto i = firma.find("timestamp:1");
    // "timestamp:1" is 11 characters long, so the replacement keeps the length and changes only
    // the digit.
    firma.replace(i, 11, "timestamp:2");
    EXPECT_EQ(shell_updater::verificar_firma(clave, datos, firma).error(), shell_updater::kFirmaInvalida);
    EXPECT_EQ(shell_updater::verificar_firma(clave, datos, "no es una firma").error(), shell_updater::kFirmaIlegible);
}

// Runs the real command table against the fake cloud. A test scripts the feed and the package with
// ofrecer, calls commands by name with llamar, and looks at the answer, the events and the files
// left on disk.
class Actualizar : public unidad::ConNubeFalsa {
protected:
    void SetUp() override {
        ConNubeFalsa::SetUp();
        // Packages must verify against a key whose private half the test holds. The override is
        // global, so TearDown removes it.
        shell_updater::fijar_clave_publica_pruebas(firma_.publica());
        // Events are stored under m_, and the tests take the same mutex before they read or clear
        // the list.
        lib::fijar_receptor_eventos([this](std::string nombre, json carga) {
            std::lock_guard g(m_);
            eventos_.emplace_back(std::move(nombre), std::move(carga));
        });
        programa::registrar_todos(tabla_, estados_);
    }
    void TearDown() override {
        shell_updater::fijar_clave_publica_pruebas(std::nullopt);
        // The receiver captures this fixture, so it must be gone before the members it writes to.
        lib::fijar_receptor_eventos(nullptr);
        ConNubeFalsa::TearDown();
    }
    // The running version is part of the feed's path, after the target and the architecture; the
    // fake answers only if the updater asks for exactly this.
    std::string ruta_feed() const {
        return "/api/update/" + std::string(shell_updater::objetivo()) + "/" + std::string(shell_updater::arquitectura()) +
               "/" DAVID_VERSION;
    }
    // Scripts both answers of one release: the feed, with a single entry for this platform, and
    // the package its address points to. Calling it again replaces the offer, which lets one test
    // go through several.
    void ofrecer(const std::string& version, const std::string& paquete, const std::string& firma,
                 json extra = json::object()) {
        json m = {{"version", version},
                  {"pub_date", "2026-12-01T00:00:00Z"},
                  {"platforms",
                   {{std::string(shell_updater::objetivo()) + "-" + std::string(shell_updater::arquitectura()),
                     {{"url", nube_->base() + "/paquete"}, {"signature", firma}}}}}};
        // The merge comes last and is shallow: a key in extra replaces the whole top-level field
        // of that name.
        m.update(extra);
        nube_->guion("GET", ruta_feed(), Guion::json(200, m.dump()));
        Guion g = Guion::json(200, paquete);
        g.cabeceras = {{"Content-Type", "application/octet-stream"}};
        nube_->guion("GET", "/paquete", g);
    }
    // Goes through the dispatcher, as a call from the page would, and waits for the reply. The
    // pair holds true with the value, or false with the error text.
    std::pair<bool, json> llamar(const std::string& nombre) {
        std::optional<std::pair<bool, json>> r;
        lib::despachar_comando(
            tabla_, estados_, lib::Peticion{nombre},
            [&](lib::Respuesta x) { r = x.ok() ? std::pair{true, *x} : std::pair{false, x.error()}; },
            [](std::function<void()> f) { f(); });
        // An asynchronous command answers after despachar_comando has returned, so r is empty
        // until the callback runs.
        prueba::hasta([&] { return r.has_value(); }, 60s);
        return *r;
    }
    // A release's signature: its trusted comment names the version.
    std::string firmado(const std::string& datos, const std::string& version) {
        return firma_.firmar(datos, true, "timestamp:1\tfile:paquete\tversion:" + version);
    }
    prueba::FirmaMinisign firma_;
    lib::Tabla tabla_;
    lib::Estados estados_;
    std::mutex m_;
    std::vector<std::pair<std::string, json>> eventos_;
};

TEST_F(Actualizar, SoloSeOfreceUnaVersionMasNueva) {
    ofrecer("9.0.0", "x", firmado("x", "9.0.0"), {{"notes", "Novedades"}, {"required", true}});
    EXPECT_EQ(llamar("check_for_update"),
              std::pair(true, json({{"version", "9.0.0"}, {"current_version", DAVID_VERSION}, {"notes", "Novedades"},
                                    {"required", true}})));
    // Without notes the answer carries null, and "true" as a string does not count: only a JSON
    // boolean makes an update required.
    ofrecer("9.0.0", "x", firmado("x", "9.0.0"), {{"required", "true"}});
    auto sin_notas = llamar("check_for_update");
    EXPECT_EQ(sin_notas.second["notes"], nullptr);
    EXPECT_EQ(sin_notas.second["required"], false);
    // The running version, an older one and a pre-release all fail to be newer. Checking then
    // succeeds with null, while installing is an error, since there is nothing to install.
    for (const char* vieja : {DAVID_VERSION, "0.0.1", "0.3.7-rc.1"}) {
        ofrecer(vieja, "x", firmado("x", vieja));
        EXPECT_EQ(llamar("check_for_update"), std::pair(true, json(nullptr))) << vieja;
        EXPECT_EQ(llamar("install_update"), std::pair(false, json(shell_updater::kSinActualizacion))) << vieja;
    }
    // A 204 is the feed's way to say there is no update, and it gives the same null as an old
    // version.
    nube_->guion("GET", ruta_feed(), Guion::json(204, ""));
    EXPECT_EQ(llamar("check_for_update"), std::pair(true, json(nullptr)));
    EXPECT_TRUE(nube_->pedidos_a(ruta_feed()).front().cabeceras.count("authorization") == 0)
        << "the feed gets no device token";
}

TEST_F(Actualizar, UnPaqueteFirmadoSeGuardaYLosAlteradosNo) {
    const std::string paquete(300000, 'p');
    ofrecer("9.1.0", paquete, firmado(paquete, "9.1.0"));
    auto r = llamar("install_update");
    ASSERT_TRUE(r.first) << r.second;
    EXPECT_NE(r.second.get<std::string>().find("9.1.0"), std::string::npos);
    const auto guardado = dir / "david" / "actualizaciones" / "david-9.1.0.paquete";
    // The read limit of 1 MiB leaves ample room for the 300,000 bytes, so the comparison covers
    // the whole package.
    EXPECT_EQ(*lib::leer_archivo(guardado, 1u << 20), paquete);
    {
        std::lock_guard g(m_);
        // Two events are certain however the download was split: the one that reaches the total
        // and the installing one after it. The checks therefore look from the end of the list.
        ASSERT_GE(eventos_.size(), 2u);
        EXPECT_EQ(eventos_.back().second, Progreso::instalando());
        const auto& ultimo = eventos_[eventos_.size() - 2].second;
        EXPECT_EQ(ultimo["downloaded"], paquete.size());
        EXPECT_EQ(ultimo["total"], paquete.size());
        eventos_.clear();
    }

    prueba::FirmaMinisign intruso;
    struct Caso {
        const char* nombre;
        std::string paquete, firma;
        std::string error;
    };
    // Same length with only the last byte changed, so nothing but the signature can tell it from
    // the original.
    const std::string alterado = paquete.substr(0, paquete.size() - 1) + "q";
    // Each case breaks one thing: the content, the signing key or the signature's format. None may
    // leave a file behind.
    for (const Caso& c : {Caso{"paquete alterado", alterado, firmado(paquete, "9.2.0"), shell_updater::kFirmaInvalida},
                          Caso{"otra clave", paquete, intruso.firmar(paquete, true, "timestamp:1\tversion:9.2.0"),
                               shell_updater::kFirmaInvalida},
                          Caso{"firma ilegible", paquete, "xyz", shell_updater::kFirmaIlegible}}) {
        SCOPED_TRACE(c.nombre);
        ofrecer("9.2.0", c.paquete, c.firma);
        EXPECT_EQ(llamar("install_update"), std::pair(false, json(c.error)));
        EXPECT_FALSE(std::filesystem::exists(dir / "david" / "actualizaciones" / "david-9.2.0.paquete"));
    }

    // A cut download and a missing package are refused before any check.
    {
        std::lock_guard g(m_);
        // Starts from an empty list, so the phase check below covers only the two failed
        // downloads.
        eventos_.clear();
    }
    // This release is signed correctly, so the refusals that follow can come only from the
    // transfer.
    ofrecer("9.3.0", paquete, firmado(paquete, "9.3.0"));
    Guion cortado = Guion::json(200, paquete);
    // The server sends half of the body and closes, which must be told apart from a complete but
    // altered package.
    cortado.corte = Guion::Corte::MitadYCerrar;
    nube_->guion("GET", "/paquete", cortado);
    auto cut = llamar("install_update");
    EXPECT_FALSE(cut.first);
    EXPECT_EQ(cut.second, "La descarga de la actualización se cortó; no instalo nada.");
    nube_->guion("GET", "/paquete", Guion::json(404, ""));
    EXPECT_EQ(llamar("install_update"),
              std::pair(false, json("`Download request failed with status: 404 Not Found`")));
    {
        std::lock_guard g(m_);
        // The installing phase belongs after a complete and verified download, so neither failure
        // may announce it.
        for (const auto& [nombre, carga] : eventos_) EXPECT_NE(carga["phase"], "installing");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "david" / "actualizaciones" / "david-9.3.0.paquete"));
}

// The feed's version is not signed: an older signed package served as
// "9.9.9" is neither offered nor kept, and the version told is the signed one.
TEST_F(Actualizar, LaVersionEsLaDeLaFirmaYNuncaVaAtras) {
    const std::string paquete = "paquete viejo";
    struct Caso {
        const char* nombre;
        std::string comentario;
        std::string error;
    };
    for (const Caso& c : {
             // The signature verifies, but its comment names 0.3.0. A genuine old package cannot
             // be passed off as new by changing the feed.
             Caso{"paquete viejo como 9.9.9", "timestamp:1\tfile:paquete\tversion:0.3.0",
                  "El servidor anuncia la versión 9.9.9, pero la firma es de la versión 0.3.0, así que no la instalo."},
             Caso{"la misma sin su pre-versión", "timestamp:1\tversion:9.9.9-rc.1",
                  "El servidor anuncia la versión 9.9.9, pero la firma es de la versión 9.9.9-rc.1, así que no la "
                  "instalo."},
             Caso{"sin versión firmada", "timestamp:1\tfile:paquete", shell_updater::kSinVersionFirmada},
             Caso{"dos versiones", "version:9.9.9 version:0.3.0", shell_updater::kSinVersionFirmada},
         }) {
        SCOPED_TRACE(c.nombre);
        // Every signature here is made with the accepted key; only the comment differs from case
        // to case.
        ofrecer("9.9.9", paquete, firma_.firmar(paquete, true, c.comentario));
        // The feed carries the signature, so the mismatch is already known when checking and the
        // user is not offered an update that would be refused later.
        EXPECT_EQ(llamar("check_for_update"), std::pair(false, json(c.error)));
        EXPECT_EQ(llamar("install_update"), std::pair(false, json(c.error)));
    }
    // Not even the folder exists, so the refusals came before anything was written.
    EXPECT_FALSE(std::filesystem::exists(dir / "david" / "actualizaciones"));
    // "v9.9.9" in the feed and 9.9.9 signed are the same release.
    ofrecer("v9.9.9", paquete, firmado(paquete, "9.9.9"));
    EXPECT_EQ(llamar("check_for_update").second["version"], "9.9.9");
    EXPECT_EQ(shell_updater::version_firmada("timestamp:1\tfile:x\tversion:1.2.3"), "1.2.3");
}

// The shell's updater facility is the same updater: the same offer, and a
// download that keeps the verified package without running it.
TEST_F(Actualizar, LaFacilidadDelShellEsElMismoActualizador) {
    // The key held in the shell's context must be readable by the updater's own parser.
    EXPECT_EQ(shell_updater::leer_clave_publica(std::string(contexto::CLAVE_PUBLICA_ACTUALIZACIONES)).ok(), true);
    const std::string paquete(1000, 'z');
    ofrecer("9.4.0", paquete, firmado(paquete, "9.4.0"));
    EXPECT_EQ(llamar("plugin:updater|check"), llamar("check_for_update"));
    auto r = llamar("plugin:updater|download");
    ASSERT_TRUE(r.first) << r.second;
    EXPECT_NE(r.second.get<std::string>().find("9.4.0"), std::string::npos);
    // The download command stores the package under the same name and in the same folder as
    // install_update.
    EXPECT_EQ(*lib::leer_archivo(dir / "david" / "actualizaciones" / "david-9.4.0.paquete", 1u << 20), paquete);
    // Both install orders must answer exactly as install_update does for the same offer.
    for (const char* orden : {"plugin:updater|install", "plugin:updater|download_and_install"})
        EXPECT_EQ(llamar(orden), llamar("install_update")) << orden;
    nube_->guion("GET", ruta_feed(), Guion::json(204, ""));
    // Without an offer the two commands differ as their counterparts do: checking gives null,
    // downloading gives an error.
    EXPECT_EQ(llamar("plugin:updater|check"), std::pair(true, json(nullptr)));
    EXPECT_EQ(llamar("plugin:updater|download"), std::pair(false, json(shell_updater::kSinActualizacion)));
}

TEST_F(Actualizar, UnaDireccionDePaqueteQueNoEsSeguraNiSeDescarga) {
    json m = {{"version", "9.0.0"},
              {"platforms",
               {{std::string(shell_updater::objetivo()) + "-" + std::string(shell_updater::arquitectura()),
                 {{"url", "http://ejemplo.com/p"}, {"signature", "x"}}}}}};
    // Only the feed is scripted, as the refusal has to come from the check itself, before any
    // package is requested.
    nube_->guion("GET", ruta_feed(), Guion::json(200, m.dump()));
    auto r = llamar("check_for_update");
    EXPECT_FALSE(r.first);
    // Valid JSON of the wrong shape, with a number for the version and no platforms, gives a
    // readable message instead of a parser's error.
    nube_->guion("GET", ruta_feed(), Guion::json(200, "{\"version\":3}"));
    EXPECT_EQ(llamar("check_for_update").second,
              "El servidor de actualizaciones devolvió una respuesta que no entiendo.");
}

}  // namespace

}  // namespace unidad_shell_updater_actualizar_test
