// The allow-table of built-in shell commands and the opener's URL scope.

#include <gtest/gtest.h>

#include "contexto/permisos.hpp"
#include "soporte/carpeta_temporal.hpp"

#include <filesystem>
#include <fstream>

namespace unidad_contexto_permisos_test {

namespace {

TEST(Permisos, CienClavesParaLaVentanaPrincipal) {
    const auto& tabla = contexto::comandos_permitidos();
    EXPECT_EQ(tabla.size(), 100u);
    EXPECT_TRUE(std::is_sorted(tabla.begin(), tabla.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
    for (const auto& [clave, entrada] : tabla) {
        EXPECT_TRUE(clave.starts_with("plugin:")) << clave;
        EXPECT_EQ(entrada.ventanas, std::vector<std::string>{"main"}) << clave;
        EXPECT_TRUE(entrada.solo_local) << clave;
    }
}

TEST(Permisos, AdmisionDesdeLaVentanaPrincipal) {
    const char* admitidos[] = {
        "plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|close", "plugin:window|start_dragging",
        "plugin:window|is_maximized", "plugin:window|internal_toggle_maximize", "plugin:window|available_monitors",
        "plugin:event|listen", "plugin:event|emit_to", "plugin:app|version", "plugin:app|appshell_version",
        "plugin:path|join", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:tray|set_show_menu_on_left_click",
        "plugin:resources|close", "plugin:image|rgba", "plugin:webview|internal_toggle_devtools",
        "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir", "plugin:process|exit", "plugin:process|restart",
        "plugin:updater|check", "plugin:updater|download", "plugin:updater|install", "plugin:updater|download_and_install",
    };
    for (const char* c : admitidos) EXPECT_TRUE(contexto::admitir_integrado(c, "main", true).ok()) << c;

    const char* rechazados[] = {
        // Window setters: the front end places the window only through our own commands.
        "plugin:window|set_size", "plugin:window|set_position", "plugin:window|set_always_on_top", "plugin:window|show",
        "plugin:window|hide", "plugin:window|set_focus", "plugin:window|unminimize", "plugin:window|maximize",
        "plugin:notification|notify", "plugin:notification|is_permission_granted", "plugin:opener|open_path",
        "plugin:webview|set_webview_zoom", "plugin:webview|print", "plugin:webview|create_webview_window",
        "plugin:app|app_hide", "plugin:window|minimize ", "plugin:Window|minimize", "plugin:fs|read_file", "plugin:",
    };
    for (const char* c : rechazados) {
        auto r = contexto::admitir_integrado(c, "main", true);
        ASSERT_FALSE(r.ok()) << c;
        EXPECT_EQ(r.error(), "Command " + std::string(c) + " not allowed by ACL");
    }
    // Another window, or content that is not ours, gets nothing.
    EXPECT_FALSE(contexto::admitir_integrado("plugin:window|minimize", "captura", true).ok());
    EXPECT_FALSE(contexto::admitir_integrado("plugin:window|minimize", "main2", true).ok());
    EXPECT_FALSE(contexto::admitir_integrado("plugin:window|minimize", "main", false).ok());
    EXPECT_FALSE(contexto::es_integrado("obs_cambiar_escena"));
    EXPECT_TRUE(contexto::es_integrado("plugin:window|minimize"));
}

TEST(Permisos, AlcanceDelAbridor) {
    for (const char* url : {"https://example.com/a?b=c", "http://example.com", "mailto:hola@example.com", "tel:+34600000000",
                            "HTTPS://EXAMPLE.COM/"}) {
        EXPECT_TRUE(contexto::admitir_url(url).ok()) << url;
    }
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "ms-settings:display",
                            "https://", "", "no es una url", "data:text/html,hola"}) {
        auto r = contexto::admitir_url(url);
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_EQ(r.error(), "Not allowed to open url " + std::string(url));
    }
    // Naming a program to open it with is never allowed.
    EXPECT_EQ(contexto::admitir_url("https://example.com", "firefox").error(),
              "Not allowed to open url https://example.com with firefox");
}

TEST(Permisos, Glob) {
    EXPECT_TRUE(contexto::coincide_glob("main", "main"));
    EXPECT_FALSE(contexto::coincide_glob("main", "Main"));
    EXPECT_TRUE(contexto::coincide_glob("https://*", "https://a/b/c"));
    EXPECT_TRUE(contexto::coincide_glob("a*b*c", "aXXbYYc"));
    EXPECT_FALSE(contexto::coincide_glob("a*b*c", "aXXbYY"));
    EXPECT_TRUE(contexto::coincide_glob("m?in", "main"));
    EXPECT_TRUE(contexto::coincide_glob("*", ""));
}

}  // namespace

namespace {

class Mostrar : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        unidad::CarpetaTemporal::SetUp();
        datos = dir / "appdata" / "david";
        std::filesystem::create_directories(datos / "respaldos");
        std::ofstream(datos / "respaldos" / "obs-1.json") << "{}";
        std::filesystem::create_directories(dir / "ajena");
        std::ofstream(dir / "ajena" / "secreto.txt") << "x";
    }
    lib::Resultado<std::filesystem::path> mostrar(const std::filesystem::path& p) {
        return contexto::admitir_mostrar(p.string(), {datos});
    }
    std::filesystem::path datos;
};

}  // namespace

TEST_F(Mostrar, SoloDentroDeLasCarpetasPropias) {
    auto r = mostrar(datos / "respaldos" / "obs-1.json");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, std::filesystem::weakly_canonical(datos / "respaldos"));
    EXPECT_EQ(mostrar(datos / "respaldos" / "no-esta.json").error(),
              "No existe la ruta " + (datos / "respaldos" / "no-esta.json").string());

    // Outside, the answer is the same whether the path exists or not.
    std::filesystem::create_symlink(dir / "ajena", datos / "enlace");
    const std::string fuera = "Esa ruta queda fuera de las carpetas de david.";
    for (const std::filesystem::path& p :
         {dir / "ajena" / "secreto.txt", dir / "ajena" / "no-existe.txt", datos / ".." / "ajena" / "secreto.txt",
          datos / "enlace" / "secreto.txt", std::filesystem::path("/etc/hostname"), std::filesystem::path("/no/existe"),
          dir / "appdata" / "david-otro", std::filesystem::path("respaldos/obs-1.json"), std::filesystem::path()}) {
        auto f = mostrar(p);
        ASSERT_FALSE(f) << p;
        EXPECT_EQ(f.error(), fuera) << p;
    }
}

}  // namespace unidad_contexto_permisos_test
