// The program's life in the notification area, against a real status-notifier
// host on a private bus: the tray menu in the launch language, clicks on the
// icon and the menu, closing that only hides, and the one-time exit.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "bandeja.hpp"
#include "programa.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

QString salida_de(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The sizes of the icons that the shown window titled "david" carries.
QStringList iconos_de_la_ventana() {
    const QRegularExpression linea(R"(^\s+(0x[0-9a-f]+) "david":)");
    for (const QString& l : salida_de("xwininfo", {"-root", "-children"}).split('\n')) {
        auto m = linea.match(l);
        if (!m.hasMatch() || !salida_de("xwininfo", {"-id", m.captured(1)}).contains("IsViewable")) continue;
        QStringList tamanos;
        auto it = QRegularExpression(R"(Icon \((\d+ x \d+)\))").globalMatch(salida_de("xprop", {"-id", m.captured(1), "_NET_WM_ICON"}));
        while (it.hasNext()) tamanos << it.next().captured(1);
        return tamanos;
    }
    return {};
}

class Vida : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bandeja.arrancar()) << "no private session bus"; }

    // Starts the program on the test's bus with LANG set, and finds its icon.
    void arrancar(const QString& lang, QProcessEnvironment extra = {}) {
        extra.insert("DBUS_SESSION_BUS_ADDRESS", bandeja.direccion());
        extra.insert("LANG", lang);
        programa = std::make_unique<prueba::Programa>();  // a fresh program, home and all
        ASSERT_TRUE(programa->arrancar(extra)) << programa->fallo.toStdString();
        auto icono = bandeja.icono_de(programa->proceso().processId(), 60s);
        ASSERT_TRUE(icono) << "the program never registered a tray icon";
        servicio = *icono;
    }

    int id_de(const QString& etiqueta) {
        for (const auto& item : bandeja.menu(servicio))
            if (item.etiqueta == etiqueta) return item.id;
        ADD_FAILURE() << "no menu item " << etiqueta.toStdString();
        return -1;
    }

    json visible() { return programa->llamada("__APPSHELL__.window.getCurrentWindow().isVisible()"); }

    prueba::Bandeja bandeja;
    std::unique_ptr<prueba::Programa> programa;
    QString servicio;
};

TEST_F(Vida, ElMenuDeLaBandejaHablaElIdiomaDelArranqueYSalirTerminaConCero) {
    struct Caso {
        const char* lang;
        QStringList textos;
    };
    const Caso casos[] = {
        {"en_US.UTF-8", {"Open david", "Quit david"}},
        {"es_ES.UTF-8", {"Abrir david", "Salir de david"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.lang);
        arrancar(caso.lang);
        QStringList textos;
        for (const auto& item : bandeja.menu(servicio)) textos << item.etiqueta;
        EXPECT_EQ(textos, caso.textos);

        // The menu's second item ends the program, with code 0.
        ASSERT_TRUE(bandeja.clic_menu(servicio, id_de(caso.textos[1])));
        ASSERT_TRUE(prueba::termino(programa->proceso(), 60000));
        EXPECT_EQ(programa->proceso().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programa->proceso().exitCode(), 0);
    }
}

TEST_F(Vida, CerrarEscondeYLaBandejaDevuelveLaVentanaUnaSalidaAunqueSePidaDosVeces) {
    // The program waits before it ends so the page can react; here the page
    // answers the exit notice with two calls, which must be out within that
    // wait however busy the machine is, so its wait is long.
    QProcessEnvironment espera_larga;
    espera_larga.insert("DAVID_ESPERA_SALIDA_MS", "30000");
    arrancar("es_ES.UTF-8", espera_larga);
    // The icon is the program's, with the application's image.
    EXPECT_EQ(bandeja.propiedad(servicio, "Id").toString().toStdString(), "david");
    EXPECT_FALSE(bandeja.propiedad(servicio, "IconPixmap").isNull());
    // The window carries the small and large icons for its scale (1 here).
    EXPECT_EQ(iconos_de_la_ventana(), (QStringList{"16 x 16", "32 x 32"}));
    // With no stored preference, launch turned start with the system on.
    EXPECT_EQ(programa->llamada("__APPSHELL__.invoke('get_autostart')"), json({{"ok", true}}));

    // Closing hides; the program and its icon stay.
    EXPECT_EQ(programa->llamada("__APPSHELL__.window.getCurrentWindow().close()"), json({{"ok", nullptr}}));
    EXPECT_EQ(visible(), json({{"ok", false}}));
    EXPECT_EQ(programa->proceso().state(), QProcess::Running);

    // Each click returns once the program has handled it.
    struct Paso {
        const char* que;
        std::function<bool()> hacer;
        bool visible_despues;
    };
    const Paso pasos[] = {
        {"right click", [&] { return bandeja.clic_icono(servicio, "ContextMenu"); }, false},
        {"middle click", [&] { return bandeja.clic_icono(servicio, "SecondaryActivate"); }, false},
        {"left click", [&] { return bandeja.clic_icono(servicio, "Activate"); }, true},
        {"close again", [&] { return programa->llamada("__APPSHELL__.window.getCurrentWindow().close()").contains("ok"); }, false},
        {"\"Abrir david\"", [&] { return bandeja.clic_menu(servicio, id_de("Abrir david")); }, true},
    };
    for (const Paso& paso : pasos) {
        SCOPED_TRACE(paso.que);
        ASSERT_TRUE(paso.hacer());
        EXPECT_EQ(visible(), json({{"ok", paso.visible_despues}}));
    }

    // "Salir de david" and then exit_app twice within the wait: the page hears
    // `appshell-exiting` once, each exit_app answers null, and the program ends with 0.
    // The page itself asks twice as it hears the notice: asked from here,
    // the calls' trip out of this process could outlast the program's short
    // wait on a busy machine and meet a program already gone.
    ASSERT_EQ(programa->valor("__APPSHELL__.listen('appshell-exiting', (e) => { console.log('saliendo:' + "
                             "JSON.stringify(e.payload)); Promise.all([__APPSHELL__.invoke('exit_app'), "
                             "__APPSHELL__.invoke('exit_app')]).then((v) => console.log('salidas:' + JSON.stringify(v)),"
                             " (e) => console.log('salidas fallaron:' + e)); }).then(() => true)"),
              true);
    ASSERT_TRUE(bandeja.clic_menu(servicio, id_de("Salir de david")));
    // The page's words come over the DevTools socket, read only while events
    // are processed: read until the program is gone, then what it sent just before.
    ASSERT_TRUE(prueba::esperar([&] { return programa->proceso().state() == QProcess::NotRunning; }, 120s));
    prueba::esperar([] { return false; }, 500ms);
    EXPECT_EQ(programa->proceso().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa->proceso().exitCode(), 0);
    EXPECT_EQ(programa->consola().filter("salidas").join('|').toStdString(), "salidas:[null,null]");
    EXPECT_EQ(programa->consola().filter("saliendo:").join('|').toStdString(), "saliendo:null");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
