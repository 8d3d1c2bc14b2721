// The real program started with DAVID_PRUEBA_FOTOS: its photo test finds the
// saved kit, photographs the seven pages with the program's own capture
// windows and leaves the images and the log in the folder the variable names.

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <string>

#include "estudio/a_medida/guardar.hpp"
#include "programa.hpp"

namespace {

TEST(PruebaFotosPrograma, ElProgramaFotografiaElKitGuardadoEnLaCarpetaQueSeLeDice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path raiz = dir.path().toStdString();
    // A kit that passes the checks: a saved kit that does not is never photographed.
    estudio::a_medida::Kit kit;
    kit.json.nombre = "LaLoba";
    kit.json.fuentes = {"teko"};
    kit.json.extra["LOGO"] = R"(<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#f0c"/></svg>)";
    kit.estilo = ".t{font-size:120px;color:#fff}";
    for (const char* p : {"final", "charla", "marco"}) kit.piezas[p] = R"(<div class="t">Hola manada</div>)";
    for (const char* p : {"empezamos", "pausa"}) kit.piezas[p] = R"(<div class="t">Hola manada</div><div data-reloj>05:00</div>)";
    kit.piezas["banner"] = R"(<div data-mensajes><div class="mensaje">Hola manada</div></div>)";
    kit.piezas["alertas"] =
        R"(<div data-alerta><span class="tipo"></span><span class="quien"></span><span class="detalle"></span></div>)";
    auto r = estudio::a_medida::escribir_kit(raiz / "appdata" / "david" / "disenos", kit, {}, {},
                                             estudio::a_medida::Anterior::Guardar);
    ASSERT_TRUE(r.ok()) << r.error();

    QProcessEnvironment extra;
    extra.insert("APPDATA", dir.filePath("appdata"));
    extra.insert("DAVID_PRUEBA_FOTOS", dir.filePath("fotos"));
    prueba::Programa programa;
    ASSERT_TRUE(programa.arrancar(extra)) << programa.fallo.toStdString();

    const QString log = dir.filePath("fotos/fotos.log");
    QElapsedTimer t;
    t.start();
    QString texto;
    while (t.elapsed() < 300000) {  // watchdog: only a run that never ends reaches it
        QFile f(log);
        if (f.open(QIODevice::ReadOnly)) texto = QString::fromUtf8(f.readAll());
        if (texto.endsWith(QStringLiteral("fin\n"))) break;
        QThread::msleep(200);
    }
    ASSERT_TRUE(texto.endsWith(QStringLiteral("fin\n"))) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral(" fuera: ")), 7) << texto.toStdString();
    EXPECT_EQ(QImage(dir.filePath("fotos/marco.jpg")).size(), QSize(640, 360));
    EXPECT_EQ(QImage(dir.filePath("fotos/alertas.jpg")).size(), QSize(960, 540));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
