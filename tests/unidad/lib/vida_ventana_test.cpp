// Window and tray decisions of the shell: tray texts and events, the exit
// routine, the UI language and the window icon cache.
#include "lib/bandeja.hpp"
#include "lib/iconos_ventana.hpp"
#include "lib/idioma.hpp"
#include "shell_commands/salida.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "soporte/carpeta_temporal.hpp"

namespace unidad_lib_vida_ventana_test {

namespace {

using plataforma::Raiz;
using plataforma::RegistroEnArchivo;
using plataforma::ValorRegistro;

class Idioma : public unidad::CarpetaTemporal {};

TEST_F(Idioma, LangYLuegoElRegistro) {
    struct Caso {
        std::optional<std::string> lang;
        std::optional<ValorRegistro> locale;
        bool ingles;
    };
    const std::vector<Caso> casos = {
        {"EN_us", std::nullopt, true},
        {"english", std::nullopt, true},
        {"en", std::nullopt, true},
        {"en_US.UTF-8", ValorRegistro::sz("es-ES"), true},
        {"e", ValorRegistro::sz("en-US"), true},  // too short: the registry decides
        {"e", std::nullopt, false},
        {"es_ES.UTF-8", ValorRegistro::sz("en-GB"), true},  // Spanish LANG does not settle it
        {"es_ES.UTF-8", ValorRegistro::sz("es-ES"), false},
        {"", ValorRegistro::sz("en-GB"), true},
        {std::nullopt, ValorRegistro::sz("es-MX"), false},
        {std::nullopt, ValorRegistro::sz("EN-US"), true},
        {std::nullopt, ValorRegistro::expand_sz("en-US"), true},
        {std::nullopt, ValorRegistro::multi_sz({"en-US", "x"}), true},
        {std::nullopt, ValorRegistro::multi_sz({"e", "n"}), false},
        {std::nullopt, ValorRegistro::dword(1033), false},
        {std::nullopt, std::nullopt, false},
        {"en\xff", std::nullopt, false},  // not valid text: on to the registry
        {"\xC4\xB0n", std::nullopt, false},
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        RegistroEnArchivo r(dir / ("registro-" + std::to_string(i) + ".json"));
        if (casos[i].locale) {
            ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveInternacional, "LocaleName", *casos[i].locale).ok());
        }
        std::optional<std::string_view> lang;
        if (casos[i].lang) lang = *casos[i].lang;
        EXPECT_EQ(lib::idioma_ingles(lang, r), casos[i].ingles) << "caso " << i;
    }
}

TEST_F(Idioma, LeeElEntornoEnCadaLlamada) {
    fijar_entorno("XDG_CONFIG_HOME", dir.string());
    fijar_entorno("LANG", "en_US.UTF-8");
    EXPECT_TRUE(lib::idioma_ingles());
    fijar_entorno("LANG", std::nullopt);
    EXPECT_FALSE(lib::idioma_ingles());
    ASSERT_TRUE(plataforma::registro_del_sistema()
                    .escribir(Raiz::UsuarioActual, plataforma::kClaveInternacional, "LocaleName", ValorRegistro::sz("en-AU"))
                    .ok());
    EXPECT_TRUE(lib::idioma_ingles());
}

TEST(Bandeja, TextosPorIdiomaYEventos) {
    auto es = lib::textos_bandeja(false);
    auto en = lib::textos_bandeja(true);
    EXPECT_EQ(es.abrir, "Abrir david");
    EXPECT_EQ(es.salir, "Salir de david");
    EXPECT_EQ(en.abrir, "Open david");
    EXPECT_EQ(en.salir, "Quit david");

    using lib::AccionBandeja;
    EXPECT_EQ(lib::accion_menu("open"), AccionBandeja::MostrarVentana);
    EXPECT_EQ(lib::accion_menu("exit"), AccionBandeja::Salir);
    EXPECT_EQ(lib::accion_menu("Exit"), AccionBandeja::Nada);
    EXPECT_EQ(lib::accion_menu(""), AccionBandeja::Nada);

    using lib::BotonRaton;
    using lib::EventoIcono;
    EXPECT_EQ(lib::accion_icono(EventoIcono::Clic, BotonRaton::Izquierdo, true), AccionBandeja::MostrarVentana);
    EXPECT_EQ(lib::accion_icono(EventoIcono::Clic, BotonRaton::Izquierdo, false), AccionBandeja::Nada);
    EXPECT_EQ(lib::accion_icono(EventoIcono::Clic, BotonRaton::Derecho, true), AccionBandeja::Nada);
    EXPECT_EQ(lib::accion_icono(EventoIcono::Clic, BotonRaton::Medio, true), AccionBandeja::Nada);
    EXPECT_EQ(lib::accion_icono(EventoIcono::DobleClic, BotonRaton::Izquierdo, true), AccionBandeja::Nada);
    EXPECT_EQ(lib::accion_icono(EventoIcono::Entrar, BotonRaton::Izquierdo, true), AccionBandeja::Nada);
}

struct Traza {
    std::vector<std::string> pasos;
    std::function<void()> pendiente;
    bool entrega = true;

    shell_commands::AccionesSalida acciones() {
        return {
            [this] { pasos.push_back("emitir"); },
            [this](std::chrono::milliseconds ms, std::function<void()> luego) {
                pasos.push_back("esperar " + std::to_string(ms.count()));
                pendiente = std::move(luego);
            },
            [this](int codigo) {
                pasos.push_back("fin " + std::to_string(codigo));
                return entrega;
            },
            [this](int codigo) { pasos.push_back("terminar " + std::to_string(codigo)); },
        };
    }
};

TEST(Salida, UnaSolaVezEnSuOrden) {
    Traza t;
    shell_commands::Salida salida(t.acciones());
    EXPECT_TRUE(salida.pedir());
    EXPECT_EQ(t.pasos, (std::vector<std::string>{"emitir", "esperar 200"}));
    // "exit" from the tray and then exit_app during the wait: nothing more.
    EXPECT_FALSE(salida.pedir());
    EXPECT_FALSE(salida.pedir());
    ASSERT_TRUE(t.pendiente);
    t.pendiente();
    EXPECT_EQ(t.pasos, (std::vector<std::string>{"emitir", "esperar 200", "fin 0"}));
    EXPECT_TRUE(salida.saliendo());
}

TEST(Salida, SiElBucleNoRecibeLaPeticionTerminaDirectamente) {
    Traza t;
    t.entrega = false;
    shell_commands::Salida salida(t.acciones());
    salida.pedir();
    t.pendiente();
    EXPECT_EQ(t.pasos, (std::vector<std::string>{"emitir", "esperar 200", "fin 0", "terminar 0"}));
}

class IconosFalsos : public brand_icons::PlataformaIconos {
public:
    std::optional<std::uint32_t> dpi_actual = 96;
    std::vector<std::uint32_t> dpis_pedidos;
    int cargas = 0;
    bool falla_grande = false;
    std::int32_t ancho_grande = 0;
    brand_icons::Icono siguiente = 1;
    std::vector<std::string> pasos;

    std::optional<std::uint32_t> dpi() override { return dpi_actual; }
    brand_icons::Tamanos tamanos(std::uint32_t dpi) override {
        dpis_pedidos.push_back(dpi);
        std::int32_t s = static_cast<std::int32_t>(16 * dpi / 96), g = static_cast<std::int32_t>(32 * dpi / 96);
        ancho_grande = g;
        return {s, s, g, g};
    }
    lib::Resultado<brand_icons::Icono> cargar(std::int32_t ancho, std::int32_t) override {
        ++cargas;
        if (falla_grande && ancho == ancho_grande) return lib::falla("sin recurso");
        pasos.push_back("cargar " + std::to_string(siguiente));
        return siguiente++;
    }
    void fijar(brand_icons::Icono p, brand_icons::Icono g) override {
        pasos.push_back("fijar " + std::to_string(p) + "," + std::to_string(g));
    }
    void destruir(brand_icons::Icono i) override { pasos.push_back("destruir " + std::to_string(i)); }
    void usar_icono_por_defecto() override { pasos.push_back("por defecto"); }
};

TEST(IconosVentana, MismaEscalaCargaUnaVez) {
    IconosFalsos p;
    brand_icons::WindowIconState estado;
    for (int i = 0; i < 3; ++i) brand_icons::apply_window_icons(p, estado);
    EXPECT_EQ(p.cargas, 2);
    EXPECT_EQ(p.pasos, (std::vector<std::string>{"cargar 1", "cargar 2", "fijar 1,2", "fijar 1,2", "fijar 1,2"}));
}

TEST(IconosVentana, CambiarDeEscalaDestruyeLosViejosDespuesDeFijarLosNuevos) {
    IconosFalsos p;
    brand_icons::WindowIconState estado;
    brand_icons::apply_window_icons(p, estado);
    p.pasos.clear();
    p.dpi_actual = 144;
    brand_icons::apply_window_icons(p, estado);
    EXPECT_EQ(p.pasos, (std::vector<std::string>{"cargar 3", "cargar 4", "fijar 3,4", "destruir 1", "destruir 2"}));
    p.pasos.clear();
    p.dpi_actual = 96;
    brand_icons::apply_window_icons(p, estado);
    EXPECT_EQ(p.pasos, (std::vector<std::string>{"cargar 5", "cargar 6", "fijar 5,6", "destruir 3", "destruir 4"}));
}

TEST(IconosVentana, DpiBajoOCeroCuentaComo96) {
    IconosFalsos p;
    brand_icons::WindowIconState estado;
    for (std::uint32_t dpi : {0u, 72u, 96u, 97u}) {
        p.dpi_actual = dpi;
        brand_icons::apply_window_icons(p, estado);
    }
    EXPECT_EQ(p.dpis_pedidos, (std::vector<std::uint32_t>{96, 96, 96, 97}));
}

TEST(IconosVentana, SiFallaElGrandeSeDestruyeElPequenoYSeUsaElPorDefecto) {
    IconosFalsos p;
    brand_icons::WindowIconState estado;
    brand_icons::apply_window_icons(p, estado);  // entry 1,2 at 96 DPI
    p.pasos.clear();
    p.falla_grande = true;
    p.dpi_actual = 192;
    brand_icons::apply_window_icons(p, estado);
    EXPECT_EQ(p.pasos, (std::vector<std::string>{"cargar 3", "destruir 3", "por defecto"}));
    ASSERT_TRUE(estado.entrada());
    EXPECT_EQ(estado.entrada()->pequeno, 1u);

    p.pasos.clear();
    p.dpi_actual.reset();  // no native handle
    brand_icons::apply_window_icons(p, estado);
    EXPECT_EQ(p.pasos, (std::vector<std::string>{"por defecto"}));
}

}  // namespace

}  // namespace unidad_lib_vida_ventana_test
