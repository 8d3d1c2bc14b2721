// The process list the OBS link looks at when OBS does not answer.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "guardas/procesos.hpp"
#include "obs/comandos.hpp"
#include "plataforma/procesos.hpp"

namespace {

TEST(Procesos, NombresDeTasklist) {
    const std::string salida =
        "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
        "\"obs64.exe\",\"4242\",\"Console\",\"1\",\"250.000 K\"\r\n"
        "\r\n"
        "sin comillas\r\n"
        "\"cortado sin cierre\r\n"
        "\"Juego ñ.exe\",\"7\"";
    EXPECT_EQ(plataforma::nombres_de_tasklist(salida),
              (std::vector<std::string>{"System Idle Process", "obs64.exe", "cortado sin cierre", "Juego ñ.exe"}));
    EXPECT_TRUE(plataforma::nombres_de_tasklist("").empty());
}

TEST(Procesos, NombresDeProc) {
    QTemporaryDir proc;
    auto proceso = [&](const char* pid, const QByteArray& comm, const QByteArray& cmdline) {
        QDir(proc.path()).mkpath(pid);
        QFile c(proc.path() + "/" + pid + "/comm");
        c.open(QIODevice::WriteOnly);
        c.write(comm);
        QFile l(proc.path() + "/" + pid + "/cmdline");
        l.open(QIODevice::WriteOnly);
        l.write(cmdline);
    };
    proceso("10", "obs\n", QByteArray("/usr/bin/obs\0--minimize-to-tray\0", 32));
    proceso("11", "un_nombre_largo\n", QByteArray("/opt/x/un_nombre_largo_de_veras\0", 32));
    proceso("12", "bash\n", QByteArray("-bash\0", 6));
    QDir(proc.path()).mkpath("self");  // not a process number
    auto nombres = plataforma::nombres_de_proc(proc.path().toStdString());
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"bash", "obs", "un_nombre_largo_de_veras"}));
}

TEST(Procesos, LaListaRealNosIncluye) {
    // This test binary is running, under its own name.
    const auto nombres = guardas::lista_procesos();
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), "pruebas_unidad"), nombres.end());
}

TEST(Procesos, ReconoceAObs) {
    using obs::comandos::obs_en_marcha;
    EXPECT_TRUE(obs_en_marcha({"explorer.exe", "OBS64.EXE"}));
    EXPECT_TRUE(obs_en_marcha({"obs32.exe"}));
    EXPECT_TRUE(obs_en_marcha({"obs"}));
    EXPECT_FALSE(obs_en_marcha({"obs-ffmpeg-mux", "obs64", "xobs64.exe"}));
    EXPECT_FALSE(obs_en_marcha({}));
}

}  // namespace
