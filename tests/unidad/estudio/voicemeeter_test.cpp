// VoiceMeeter: changes and their JSON as tables; then the real loader against
// fake libraries built by the tests (found through the registry store, loaded
// by absolute path), the slot's lock, its poison mark and its one load, and
// the three commands with their receipts, on a fake clock for the write's
// polls.

#include <gtest/gtest.h>
#include "soporte/rutas.hpp"

#include <cmath>
#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include "estudio/voicemeeter/cambios.hpp"
#include "estudio/voicemeeter/estado.hpp"
#include "estudio/voicemeeter_dll/dll.hpp"
#include "json/escritor.hpp"
#include "llamar.hpp"
#include "plataforma/biblioteca.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_estudio_voicemeeter_test {

namespace vm = estudio::voicemeeter;
namespace dll = estudio::voicemeeter_dll;
using Json = nlohmann::json;

namespace {

// The variant name is joined on with no separator, so the base path has to end where that name
// begins.
std::string carpeta_falsa(const char* variante) { return std::string(prueba::ruta_voicemeeter_falso()) + variante; }

// The fake library's own controls, reached in the copy the loader loaded.
struct Mando {
    void* h = nullptr;
    // The path must be the one the loader will use for the "bueno" variant. The system keeps one
    // copy of a library per process and path, so the controls reached here change the same state
    // that the code under test sees.
    Mando() {
        auto r = plataforma::cargar_biblioteca(carpeta_falsa("bueno") + "/VoicemeeterRemote64.dll");
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        if (r) h = *r;
    }
    // Nothing checks the cast: `F` has to match the signature of the exported function exactly, or
    // the call is undefined behaviour.
    template <class F>
    F fn(const char* n) const { return reinterpret_cast<F>(plataforma::simbolo_biblioteca(h, n)); }
    void reiniciar() const { fn<void (*)()>("vmf_reiniciar")(); }
    // `estado` is the code returned by the edition query and `t` the edition it reports: 1 basic,
    // 2 Banana, 3 Potato. With -2 as the code VoiceMeeter counts as closed, whatever `t` says.
    void tipo(int estado, int t) const { fn<void (*)(int, int)>("vmf_tipo")(estado, t); }
    void login(int r) const { fn<void (*)(int)>("vmf_login")(r); }
    int logins() const { return fn<int (*)()>("vmf_logins")(); }
    // The poll of the dirty check that first reports values after a login, counted from 1; -1
    // means that none does.
    void asentar_tras(int n) const { fn<void (*)(int)>("vmf_asentar_tras")(n); }
    // The same count for the update that follows a write; -1 means that the write is not reported.
    void sucio_tras(int n) const { fn<void (*)(int)>("vmf_sucio_tras")(n); }
    int sondeos() const { return fn<int (*)()>("vmf_sondeos")(); }
    int lecturas() const { return fn<int (*)()>("vmf_lecturas")(); }
    int hilos() const { return fn<int (*)()>("vmf_hilos")(); }
    void fijar(const char* n, float v) const { fn<void (*)(const char*, float)>("vmf_fijar")(n, v); }
    float valor(const char* n) const { return fn<float (*)(const char*)>("vmf_valor")(n); }
    // `que` picks the step that fails for parameter `n`: 0 the read, 1 the write, refused with
    // `codigo`, 2 a write that is accepted but has no effect, and 3 the read-back after a write
    // that did take effect.
    void fallar(const char* n, int que, int codigo = -3) const {
        fn<void (*)(const char*, int, int)>("vmf_fallar")(n, que, codigo);
    }
};

std::string texto(const lib::Resultado<vm::Cambio>& r) { return r.ok() ? "ok" : r.error(); }

TEST(VoicemeeterCambio, LeerDeJson) {
    // In the array form the tag comes first and the fields follow by position.
    auto a = vm::leer_cambio(Json::parse(R"(["silencioSalida", 1, true])"));
    ASSERT_TRUE(a.ok()) << a.error();
    auto* s = std::get_if<vm::SilencioSalida>(&*a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->indice, 1u);
    EXPECT_TRUE(s->silenciada);
    // In an object the tag may stand anywhere, and an unknown member such as `otro` is ignored.
    auto r = vm::leer_cambio(Json::parse(R"({"activa":true,"que":"ruta","indice":2,"ruta":"A2","otro":1})"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::get<vm::Ruta>(*r).ruta, "A2");
    // 1e39 is beyond the largest f32, about 3.4e38, so it turns into infinity and the reader
    // accepts it. Refusing it is left to `parametro`, which the next test covers.
    auto db = vm::leer_cambio(Json::parse(R"({"que":"gananciaEntrada","indice":0,"db":1e39})"));
    ASSERT_TRUE(db.ok());
    EXPECT_TRUE(std::isinf(std::get<vm::GananciaEntrada>(*db).db));

    // Wrong types and values name the variant at the end of the text, while a missing field or a
    // bad length does not. The length leaves the tag out: `["ruta", 0, "A1"]` has 2 of its 3
    // elements.
    const std::pair<const char*, const char*> malos[] = {
        {R"({"indice":0,"db":1})", "missing field `que`"},
        {R"({"que":"GananciaEntrada","indice":0,"db":1})",
         "unknown variant `GananciaEntrada`, expected one of `gananciaEntrada`, `silencioEntrada`, `gananciaSalida`, "
         "`silencioSalida`, `ruta`"},
        {R"({"que":"gananciaEntrada","indice":0})", "missing field `db`"},
        {R"({"que":"silencioEntrada","indice":-1,"silenciada":true})",
         "invalid value: integer `-1`, expected u64 in Cambio::SilencioEntrada"},
        {R"({"que":"silencioEntrada","indice":1,"silenciada":1})",
         "invalid type: integer `1`, expected a boolean in Cambio::SilencioEntrada"},
        {R"({"que":"gananciaSalida","indice":1.5,"db":1})",
         "invalid type: floating point `1.5`, expected u64 in Cambio::GananciaSalida"},
        {R"(["ruta", 0, "A1"])", "invalid length 2, expected struct variant Cambio::Ruta with 3 elements"},
        {R"("ruta")", "invalid type: string \"ruta\", expected internally tagged enum Cambio"},
        {R"([])", "missing field `que`"},
    };
    for (const auto& [j, msg] : malos) EXPECT_EQ(texto(vm::leer_cambio(Json::parse(j))), msg) << j;
}

TEST(VoicemeeterCambio, Parametros) {
    using T = vm::TipoVoicemeeter;
    struct Caso { vm::Cambio c; T t; std::string esperado; };
    const float inf = std::numeric_limits<float>::infinity();
    // Gains are held between -60 and 12 dB, so -80 becomes -60 and 30 becomes 12, but infinity is
    // refused instead of being held. The index is checked before the gain: entry 9 with an
    // infinite gain gets the message about the entry. Indices count from 0 and the messages from
    // 1, so index 2 is told as output 3. Output names depend on the edition and on capitals.
    const Caso casos[] = {
        {vm::GananciaEntrada{0, -80}, T::Banana, "Strip[0].Gain=-60"},
        {vm::GananciaSalida{1, 30}, T::Banana, "Bus[1].Gain=12"},
        {vm::GananciaEntrada{0, inf}, T::Banana, "Esa ganancia no es un número"},
        {vm::GananciaSalida{2, 0}, T::Basico, "Voicemeeter tiene 2 salidas; la 3 no existe"},
        {vm::SilencioEntrada{7, true}, T::Banana, "Voicemeeter Banana tiene 5 entradas; la 8 no existe"},
        {vm::GananciaEntrada{9, inf}, T::Banana, "Voicemeeter Banana tiene 5 entradas; la 10 no existe"},
        {vm::Ruta{0, "A1", true}, T::Basico, "Strip[0].A1=1"},
        {vm::Ruta{0, "B1", false}, T::Basico, "Strip[0].B1=0"},
        {vm::Ruta{0, "A1", true}, T::Banana, "Strip[0].A1=1"},
        {vm::Ruta{0, "a1", true}, T::Banana, "Voicemeeter Banana no tiene la salida «a1»"},
        {vm::Ruta{0, "A2", true}, T::Basico, "Voicemeeter no tiene la salida «A2»"},
        {vm::Ruta{4, "B3", true}, T::Potato, "Strip[4].B3=1"},
        {vm::Ruta{4, "B3", true}, T::Banana, "Voicemeeter Banana no tiene la salida «B3»"},
        {vm::SilencioSalida{4, true}, T::Banana, "Bus[4].Mute=1"},
    };
    for (const auto& c : casos) {
        auto p = vm::parametro(c.c, c.t);
        std::string got = p ? p->nombre + "=" + json::compacto(Json(static_cast<double>(p->valor))) : p.error();
        // The value is printed as a double, so -60 comes out as "-60.0"; dropping the ending keeps
        // the table short.
        if (p && got.ends_with(".0")) got.resize(got.size() - 2);
        EXPECT_EQ(got, c.esperado);
    }
    // The position in this list is also the index in `Bus[n]`: B1 is sixth here, and the state
    // test below finds it at output 5.
    EXPECT_EQ(vm::buses(T::Potato), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "B1", "B2", "B3"}));
}

// Widened to a double, -6.3f would print as -6.300000190734863, so the writer has to give the
// shortest text that stands for the same f32. JSON has no NaN or infinity, and both become null.
TEST(VoicemeeterCambio, NumerosDeUnRecibo) {
    vm::ReciboVm r{"Strip[0].Gain", -6.3f, std::numeric_limits<float>::quiet_NaN(), false};
    EXPECT_EQ(json::compacto(vm::recibo_en_json(r)),
              R"({"parametro":"Strip[0].Gain","antes":-6.3,"despues":null,"verificado":false})");
    EXPECT_EQ(json::compacto(vm::escribir_campo_f32(0.0f)), "0.0");
    EXPECT_EQ(json::compacto(vm::escribir_campo_f32(-12.0f)), "-12.0");
    EXPECT_EQ(json::compacto(vm::escribir_campo_f32(0.1f)), "0.1");
    EXPECT_EQ(json::compacto(vm::escribir_campo_f32(-std::numeric_limits<float>::infinity())), "null");
}

class VoicemeeterCarga : public unidad::CarpetaTemporal {
protected:
    // Waits between polls are counted on this clock and take no real time. It is declared before
    // `cambio`, which refers to it, and so is destroyed after it.
    plataforma::RelojFalso reloj;
    std::optional<plataforma::RelojCambiado> cambio;
    Mando mando;
    // Optional because its path depends on the environment, which is set in SetUp.
    std::optional<plataforma::RegistroEnArchivo> registro;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        // Both variables are set before the store's path is asked for, so that the registry lands
        // in this test's temporary folder on either platform.
        fijar_entorno("XDG_CONFIG_HOME", (dir / "config").string());
        fijar_entorno("APPDATA", dir.string());
        cambio.emplace(reloj);
        registro.emplace(*plataforma::ruta_almacen_registro());
        // The library's state belongs to the process and outlives a test, so failures, counters
        // and values set by an earlier test must be cleared here.
        mando.reiniciar();
    }
    void TearDown() override {
        // The real clock comes back before the rest is taken down, while the fake one still
        // exists.
        cambio.reset();
        CarpetaTemporal::TearDown();
    }
    // Without a value it creates the bare key, which the loader must tell apart from a key that
    // does not exist. Calling it again with a value overwrites the earlier one.
    void instalar(std::string_view clave, std::optional<plataforma::ValorRegistro> valor) {
        ASSERT_TRUE(registro->crear_clave(plataforma::Raiz::Maquina, clave).ok());
        if (valor) {
            ASSERT_TRUE(registro->escribir(plataforma::Raiz::Maquina, clave, "UninstallString", *valor).ok());
        }
    }
    // Goes straight to the loader without a slot, so nothing is reused and a repeated call logs in
    // again.
    std::string cargar() {
        auto r = dll::cargar(*registro);
        return r ? "ok" : r.error();
    }
    // The path is quoted, as installers write it. Just its folder matters to the loader, which
    // looks for the library beside the uninstaller.
    static plataforma::ValorRegistro desinstalador(const char* variante) {
        return plataforma::ValorRegistro::sz("\"" + carpeta_falsa(variante) + "/uninstall.exe\"");
    }
};

TEST_F(VoicemeeterCarga, DondeEstaLaBiblioteca) {
    EXPECT_EQ(cargar(), dll::NO_INSTALADO);
    // Only the 64-bit view has the key: found there.
    instalar(dll::kClaveDesinstalar, desinstalador("bueno"));
    EXPECT_EQ(cargar(), "ok");
    // The 32-bit view's key wins, even without its value.
    instalar(dll::kClaveDesinstalar32, std::nullopt);
    // An existing 32-bit key settles the search: with its value missing the loader reports that it
    // cannot find the library and does not fall back to the good 64-bit key, which is still there.
    EXPECT_EQ(cargar(), dll::NO_ENCUENTRO);

    // Values that must be refused while locating, before anything is loaded. A bare or relative
    // name would let the system's search or the current folder choose the library.
    const plataforma::ValorRegistro malos[] = {
        plataforma::ValorRegistro::sz(""),
        plataforma::ValorRegistro::sz("\"\"\""),
        plataforma::ValorRegistro::sz("uninstall.exe"),              // bare name: the system's search order
        plataforma::ValorRegistro::sz("Apps/Mixer/uninstall.exe"),   // relative: the working folder
        plataforma::ValorRegistro::sz("/uninstall.exe"),
        plataforma::ValorRegistro::dword(3),
    };
    for (const auto& v : malos) {
        instalar(dll::kClaveDesinstalar32, v);
        EXPECT_EQ(cargar(), dll::NO_ENCUENTRO);
    }
    // This path is well formed and absolute, so it passes the location step and fails at the load
    // itself. The rest of the message is the system's own text, hence the comparison of the prefix
    // alone.
    instalar(dll::kClaveDesinstalar32, plataforma::ValorRegistro::sz(dir.string() + "/nada/uninstall.exe"));
    const auto r = cargar();
    EXPECT_TRUE(r.starts_with("No se pudo cargar la DLL de Voicemeeter: ")) << r;

    // Stops after the location step, so the folder does not have to exist. The case shows that
    // quotes are removed, the uninstaller may have another name and the expandable string type is
    // accepted too.
    auto ubicada = [&](plataforma::ValorRegistro v) {
        instalar(dll::kClaveDesinstalar32, v);
        auto u = dll::ubicar(*registro);
        return u ? *u : u.error();
    };
    EXPECT_EQ(ubicada(plataforma::ValorRegistro::expand_sz("\"/opt/Mixer/setup.exe\"")), "/opt/Mixer/VoicemeeterRemote64.dll");
}

TEST_F(VoicemeeterCarga, SimboloQueFaltaYLoginRechazado) {
    // This variant lacks one export. The load must fail and name it at once, instead of leaving a
    // library that could log in but not log out.
    instalar(dll::kClaveDesinstalar, desinstalador("sin_logout"));
    EXPECT_EQ(cargar(), "La DLL de Voicemeeter no tiene VBVMR_Logout");

    instalar(dll::kClaveDesinstalar, desinstalador("bueno"));
    mando.login(-2);
    EXPECT_EQ(cargar(), "Voicemeeter no aceptó la conexión: ya había una abierta (código -2)");
    mando.login(-1);
    EXPECT_EQ(cargar(), "Voicemeeter no aceptó la conexión: falló su biblioteca (código -1)");
    // 1: logged in, VoiceMeeter itself not running yet.
    mando.login(1);
    EXPECT_EQ(cargar(), "ok");
    // One login each for -2, -1 and 1. The load of the other variant does not count, since it
    // failed on its missing export and is a separate copy.
    EXPECT_EQ(mando.logins(), 3);
}

TEST_F(VoicemeeterCarga, LaRanuraCargaUnaVezYQuedaEnvenenada) {
    instalar(dll::kClaveDesinstalar, desinstalador("bueno"));
    // A slot of the test's own, so that poisoning it cannot reach the one the commands use.
    dll::Ranura ranura;
    int cargas = 0;
    bool falla = true;
    // Counts its calls and fails until `falla` is cleared, which lets the test tell a retried load
    // from a reused one.
    vm::Cargador cargador = [&]() -> lib::Resultado<dll::DllVoicemeeter> {
        ++cargas;
        if (falla) return lib::falla("no hoy");
        return dll::cargar(*registro);
    };
    vm::Trabajo tipo = [](const dll::DllVoicemeeter& d) -> lib::Resultado<Json> {
        auto t = vm::leer_tipo(d);
        if (!t) return lib::falla(t.error());
        return Json(static_cast<int>(*t));
    };
    auto r1 = prueba::correr(vm::con_voicemeeter(tipo, ranura, cargador));
    // A failed load leaves the slot empty and unmarked, so the next call tries again. The user can
    // install or open VoiceMeeter without restarting the program.
    EXPECT_EQ(r1.error(), "no hoy");
    falla = false;
    EXPECT_EQ(*prueba::correr(vm::con_voicemeeter(tipo, ranura, cargador)), 2);
    EXPECT_EQ(*prueba::correr(vm::con_voicemeeter(tipo, ranura, cargador)), 2);
    // Two loads for three calls: the failed one and the good one, which the third call reused.
    EXPECT_EQ(cargas, 2);

    // An exception, unlike a returned error, may have left the library halfway through something.
    // It comes back as an error with its text, and the slot is marked.
    vm::Trabajo revienta = [](const dll::DllVoicemeeter&) -> lib::Resultado<Json> {
        throw std::runtime_error("fallo interno");
    };
    auto r2 = prueba::correr(vm::con_voicemeeter(revienta, ranura, cargador));
    EXPECT_EQ(r2.error(), "La tarea de Voicemeeter terminó mal: fallo interno");
    // The same work that succeeded twice above is now refused, so the mark belongs to the slot and
    // not to the work that threw.
    auto r3 = prueba::correr(vm::con_voicemeeter(tipo, ranura, cargador));
    EXPECT_EQ(r3.error(), vm::BLOQUEADO);
}

// After the login VoiceMeeter's values are stale until its dirty check has
// reported the first update: the state and an apply's "before" wait for it, a
// bounded number of polls, and again when VoiceMeeter was not running yet.
TEST_F(VoicemeeterCarga, LosPrimerosValoresTrasElLogin) {
    instalar(dll::kClaveDesinstalar, desinstalador("bueno"));
    // Returns just the first input's gain, as text, so that `correr` can join the result and the
    // time waited in one string.
    vm::Trabajo estado = [](const dll::DllVoicemeeter& d) -> lib::Resultado<Json> {
        auto e = vm::leer_estado(d);
        if (!e) return lib::falla(e.error());
        return Json(json::compacto(vm::escribir_campo_f32(e->entradas[0].gananciaDb)));
    };
    vm::Trabajo aplicar = [](const dll::DllVoicemeeter& d) -> lib::Resultado<Json> {
        auto r = vm::aplicar(d, vm::GananciaEntrada{0, -12});
        if (!r) return lib::falla(r.error());
        return Json(json::compacto(vm::recibo_en_json(*r)));
    };
    // Optional so that `de_nuevo` can replace it: a new slot holds no library and forces a new
    // load and login.
    std::optional<dll::Ranura> ranura;
    vm::Cargador cargador = [&] { return dll::cargar(*registro); };
    // A fresh login to a VoiceMeeter that holds -6.3 dB on its first input.
    auto de_nuevo = [&](int asentar_tras) {
        // The reset goes first, so that the gain and the delay set after it start from the fake's
        // initial state. It also puts the login counter back to zero.
        mando.reiniciar();
        mando.fijar("Strip[0].Gain", -6.3f);
        mando.asentar_tras(asentar_tras);
        ranura.emplace();
    };
    auto correr = [&](const vm::Trabajo& t) {
        // The fake clock adds up waits over the whole test, so the time of one call is the
        // difference between two readings.
        const auto antes = reloj.esperado();
        auto r = prueba::correr(vm::con_voicemeeter(t, *ranura, cargador));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(reloj.esperado() - antes).count();
        return (r ? r->get<std::string>() : r.error()) + " tras " + std::to_string(ms) + " ms";
    };

    de_nuevo(3);
    // The first poll is made at once and later ones are 20 ms apart, so values reported at the
    // third poll cost two waits, 40 ms.
    EXPECT_EQ(correr(estado), "-6.3 tras 40 ms");
    de_nuevo(3);
    // The same 40 ms for a trustworthy `antes`, plus one 20 ms wait after the write. Without the
    // first wait the receipt could hold a stale value, and an undo would write it back.
    EXPECT_EQ(correr(aplicar),
              R"({"parametro":"Strip[0].Gain","antes":-6.3,"despues":-12.0,"verificado":true} tras 60 ms)");

    // Never reported: a bounded wait, said so; the next call waits again.
    de_nuevo(-1);
    // 1980 ms are 99 waits of 20 ms, which makes 100 polls with the immediate first one. The call
    // then ends with an error and not with stale values.
    EXPECT_EQ(correr(estado), std::string(dll::SIN_VALORES) + " tras 1980 ms");
    mando.asentar_tras(1);
    EXPECT_EQ(correr(estado), "-6.3 tras 0 ms");

    // Logged in before VoiceMeeter was running: its first values once it is.
    de_nuevo(3);
    mando.tipo(-2, 2);
    // A closed VoiceMeeter is told at once, with no polls. This call must not use up the wait for
    // the first values, which is still due when VoiceMeeter opens.
    EXPECT_EQ(correr(estado), std::string(vm::NO_ABIERTO) + " tras 0 ms");
    mando.tipo(0, 2);
    EXPECT_EQ(correr(estado), "-6.3 tras 40 ms");
    // `de_nuevo` reset the counter, so this covers the last three steps: opening VoiceMeeter later
    // needs no second login.
    EXPECT_EQ(mando.logins(), 1);
}

class VoicemeeterComandos : public VoicemeeterCarga {
protected:
    void SetUp() override {
        VoicemeeterCarga::SetUp();
        // The commands take no loader from the test, so the good variant has to be in the registry
        // before the first command runs.
        instalar(dll::kClaveDesinstalar, desinstalador("bueno"));
    }
    unidad::ComandosEstudio c;
};

TEST_F(VoicemeeterComandos, EstadoDeBananaYDePotato) {
    // Switches arrive as floats and count as on from 0.5: the 0.5 in B2 is listed as a route and
    // the 0.49 in A2 is not. A NaN gain becomes null, and a NaN mute reads as not muted.
    mando.fijar("Strip[0].A1", 1.0f);
    mando.fijar("Strip[0].B2", 0.5f);
    mando.fijar("Strip[0].A2", 0.49f);
    mando.fijar("Strip[3].Gain", -6.3f);
    mando.fijar("Strip[3].Mute", 0.5f);
    mando.fijar("Bus[1].Gain", std::numeric_limits<float>::quiet_NaN());
    mando.fijar("Bus[1].Mute", std::numeric_limits<float>::quiet_NaN());
    auto r = c.llamar("voicemeeter_estado");
    ASSERT_TRUE(r.ok()) << c.texto(r);
    const Json& e = *r;
    EXPECT_EQ(e["tipo"], "banana");
    EXPECT_EQ(e["nombre"], "Voicemeeter Banana");
    ASSERT_EQ(e["entradas"].size(), 5u);
    EXPECT_EQ(e["entradas"][0]["rutas"], Json::array({"A1", "B2"}));
    // Banana has three hardware inputs before its virtual ones, so index 3 is the first virtual
    // input.
    EXPECT_EQ(e["entradas"][3]["nombre"], "Virtual 1");
    EXPECT_EQ(json::compacto(e["entradas"][3]["gananciaDb"]), "-6.3");
    EXPECT_EQ(e["entradas"][3]["silenciado"], true);
    EXPECT_EQ(e["salidas"][1]["gananciaDb"], nullptr);
    EXPECT_EQ(e["salidas"][1]["silenciado"], false);
    EXPECT_EQ(e["salidas"][4]["nombre"], "B2");
    EXPECT_EQ(e["salidas"][4]["rutas"], Json::array());
    // Five inputs with gain, mute and five routes make 35 reads, and five outputs with gain and
    // mute make 10. A new field per input or output changes this number.
    EXPECT_EQ(mando.lecturas(), 45);

    // The edition is asked for again on each call, so a change of edition shows up without a new
    // load. Potato has five hardware inputs and five A outputs, which puts "Virtual 1" and "B1" at
    // index 5.
    mando.tipo(0, 3);
    auto p = c.llamar("voicemeeter_estado");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ((*p)["entradas"].size(), 8u);
    EXPECT_EQ((*p)["entradas"][5]["nombre"], "Virtual 1");
    EXPECT_EQ((*p)["salidas"][5]["nombre"], "B1");

    mando.tipo(0, 1);
    mando.fijar("Strip[1].B1", 1.0f);
    auto b = c.llamar("voicemeeter_estado");
    ASSERT_TRUE(b.ok()) << c.texto(b);
    // The basic edition has two hardware inputs, so its virtual one is at index 2.
    EXPECT_EQ((*b)["entradas"][2]["nombre"], "Virtual 1");
    EXPECT_EQ((*b)["entradas"][1]["rutas"], Json::array({"B1"}));
}

TEST_F(VoicemeeterComandos, CerradoOTipoDesconocido) {
    // A good call first, so that the library is loaded and its first values have arrived. The
    // failures below then come from the edition query alone.
    ASSERT_TRUE(c.llamar("voicemeeter_estado").ok());
    const auto lecturas = mando.lecturas();
    mando.tipo(-2, 0);
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_estado")), vm::NO_ABIERTO);
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_aplicar", {{"cambio", {{"que", "silencioEntrada"}, {"indice", 0}, {"silenciada", true}}}})),
              vm::NO_ABIERTO);
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_deshacer", {{"parametro", "Strip[0].Mute"}, {"antes", 0}})), vm::NO_ABIERTO);
    // The three commands ask for the edition before they touch a parameter, so with VoiceMeeter
    // closed the count of reads does not move.
    EXPECT_EQ(mando.lecturas(), lecturas);
    mando.tipo(-1, 0);
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_estado")), "Voicemeeter no dio su edición: falló su biblioteca (código -1)");
    // The query succeeds here but reports an edition outside the known ones, which is a different
    // error from a failed query.
    mando.tipo(0, -4);
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_estado")), "Este Voicemeeter (tipo -4) no lo conozco");
}

TEST_F(VoicemeeterComandos, AplicarYDeshacer) {
    mando.fijar("Strip[0].Gain", -3.0f);
    auto r = c.llamar("voicemeeter_aplicar", {{"cambio", {{"que", "gananciaEntrada"}, {"indice", 0}, {"db", -80}}}});
    ASSERT_TRUE(r.ok()) << c.texto(r);
    // -80 was held to -60 before the write, and `verificado` compares with that held value. The
    // keys are in alphabetical order because the command's answer is a nlohmann::json, unlike the
    // receipt's own writer above.
    EXPECT_EQ(json::compacto(*r), R"({"antes":-3.0,"despues":-60.0,"parametro":"Strip[0].Gain","verificado":true})");
    EXPECT_EQ(mando.valor("Strip[0].Gain"), -60.0f);

    // The earlier value may come as an integer: -3 is read as the f32 -3.0.
    auto d = c.llamar("voicemeeter_deshacer", {{"parametro", "Strip[0].Gain"}, {"antes", -3}});
    ASSERT_TRUE(d.ok()) << c.texto(d);
    EXPECT_EQ(json::compacto(*d), R"({"antes":-60.0,"despues":-3.0,"parametro":"Strip[0].Gain","verificado":true})");

    // Names outside the list and earlier values that are not numbers are refused.
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_deshacer", {{"parametro", "Strip[7].Gain"}, {"antes", 0}})), vm::NO_SE_DESHACER);
    mando.tipo(0, 3);
    auto a = c.llamar("voicemeeter_deshacer", {{"parametro", "Strip[1].A4"}, {"antes", 1}});
    ASSERT_TRUE(a.ok()) << c.texto(a);
    EXPECT_EQ((*a)["verificado"], true);
    // A name of the list that VoiceMeeter itself does not know.
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_deshacer", {{"parametro", "Strip[1].A"}, {"antes", 1}})),
              "Voicemeeter no dio Strip[1].A: no conoce ese parámetro (código -3)");
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_deshacer", {{"parametro", "Strip[0].Gain"}, {"antes", "x"}})),
              "invalid args `antes` for command `voicemeeter_deshacer`: invalid type: string \"x\", expected f32");
}

// The receipt keeps the fraction and its undo writes it back exactly.
TEST_F(VoicemeeterComandos, GananciaConDecimalesIdaYVuelta) {
    mando.fijar("Strip[0].Gain", -6.3f);
    auto r = c.llamar("voicemeeter_aplicar", {{"cambio", {{"que", "gananciaEntrada"}, {"indice", 0}, {"db", -12}}}});
    ASSERT_TRUE(r.ok()) << c.texto(r);
    EXPECT_EQ(json::compacto(*r), R"({"antes":-6.3,"despues":-12.0,"parametro":"Strip[0].Gain","verificado":true})");
    // The receipt's JSON number is passed on untouched, as the interface would do. Reading the
    // text -6.3 as an f32 gives the same bits again, so the comparison below can be exact.
    auto d = c.llamar("voicemeeter_deshacer", {{"parametro", "Strip[0].Gain"}, {"antes", (*r)["antes"]}});
    ASSERT_TRUE(d.ok()) << c.texto(d);
    EXPECT_EQ(mando.valor("Strip[0].Gain"), -6.3f);
    EXPECT_EQ(json::compacto(*d), R"({"antes":-12.0,"despues":-6.3,"parametro":"Strip[0].Gain","verificado":true})");
}

TEST_F(VoicemeeterComandos, EscrituraQueNoTomaOQueNoSePuedeComprobar) {
    // Accepted but never taken: a receipt that says so, after 25 polls.
    mando.fallar("Bus[0].Mute", 2);
    mando.sucio_tras(-1);
    const auto antes = reloj.esperado();
    auto r = c.llamar("voicemeeter_aplicar", {{"cambio", Json::array({"silencioSalida", 0, true})}});
    ASSERT_TRUE(r.ok()) << c.texto(r);
    EXPECT_EQ((*r)["verificado"], false);
    EXPECT_EQ(reloj.esperado() - antes, std::chrono::milliseconds(500));

    // Reported at the first poll: one 20 ms wait.
    mando.sucio_tras(1);
    const auto antes2 = reloj.esperado();
    ASSERT_TRUE(c.llamar("voicemeeter_aplicar", {{"cambio", Json::array({"silencioSalida", 1, true})}}).ok());
    // After a write the wait comes before the first poll, so even an update reported at once costs
    // 20 ms. The wait for the first values polls straight away and can cost 0.
    EXPECT_EQ(reloj.esperado() - antes2, std::chrono::milliseconds(20));

    // Refused: no receipt, nothing changed.
    mando.fallar("Strip[1].Mute", 1, -1);
    EXPECT_EQ(c.texto(c.llamar("voicemeeter_aplicar", {{"cambio", Json::array({"silencioEntrada", 1, true})}})),
              "Voicemeeter no aceptó Strip[1].Mute: falló su biblioteca (código -1)");

    // Written, then the read-back fails: the streamer hears the change was made.
    mando.fallar("Strip[2].Mute", 3);
    auto desconocido = c.texto(c.llamar("voicemeeter_aplicar", {{"cambio", Json::array({"silencioEntrada", 2, true})}}));
    // An error alone would suggest that the input is still open, while the check below shows that
    // the mute was written. The text must therefore say that the state is unknown.
    EXPECT_NE(desconocido.find("estado desconocido"), std::string::npos) << desconocido;
    EXPECT_EQ(mando.valor("Strip[2].Mute"), 1.0f);
}

TEST_F(VoicemeeterComandos, DosLecturasALaVez) {
    // Both coroutines write their result here, so it has to live until both have finished. They
    // take it as a parameter because a coroutine does not keep the captures of a temporary lambda
    // alive.
    struct Par { std::optional<lib::Resultado<Json>> a, b; } par;
    auto t1 = [](Par& p) -> QCoro::Task<void> { p.a.emplace(co_await vm::estado_voicemeeter()); }(par);
    auto t2 = [](Par& p) -> QCoro::Task<void> { p.b.emplace(co_await vm::estado_voicemeeter()); }(par);
    // Runs the event loop until both are done. The second read is started before the first is
    // awaited, so the two compete for the slot.
    prueba::hasta([&] { return par.a.has_value() && par.b.has_value(); });
    ASSERT_TRUE(par.a->ok());
    ASSERT_TRUE(par.b->ok());
    EXPECT_EQ((**par.a)["salidas"].size(), 5u);
    // Twice the 45 reads of one Banana state: each call reads the whole state for itself and
    // shares nothing but the library.
    EXPECT_EQ(mando.lecturas(), 90);
    // The library wants its dirty check from one thread only.
    EXPECT_EQ(mando.hilos(), 1);
}

// What the library's status codes mean, said to the streamer.
TEST_F(VoicemeeterComandos, CodigosDeLaBiblioteca) {
    // -2 becomes the usual text for a closed VoiceMeeter, with no parameter name. A code without a
    // known meaning, such as -9, keeps just its number.
    const std::pair<int, std::string> casos[] = {
        {-1, "Voicemeeter no dio Strip[0].Gain: falló su biblioteca (código -1)"},
        {-2, std::string(vm::NO_ABIERTO)},
        {-3, "Voicemeeter no dio Strip[0].Gain: no conoce ese parámetro (código -3)"},
        {-5, "Voicemeeter no dio Strip[0].Gain: su biblioteca no es de la misma versión que Voicemeeter; reinstálalo "
             "(código -5)"},
        {-9, "Voicemeeter no dio Strip[0].Gain (código -9)"},
    };
    for (const auto& [codigo, esperado] : casos) {
        // Fails the read of a parameter that the state needs, and the whole state must then fail
        // with that error instead of returning a partial one. Each round replaces the code set by
        // the one before.
        mando.fallar("Strip[0].Gain", 0, codigo);
        EXPECT_EQ(c.texto(c.llamar("voicemeeter_estado")), esperado) << codigo;
    }
}

}  // namespace

}  // namespace unidad_estudio_voicemeeter_test
