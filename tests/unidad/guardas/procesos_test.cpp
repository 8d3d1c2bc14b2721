// The process list the OBS link looks at when OBS does not answer.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <utility>

#include <unistd.h>

#include "guardas/procesos.hpp"
#include "obs/comandos.hpp"
#include "plataforma/procesos.hpp"
#include "soporte/variable_entorno.hpp"

namespace unidad_guardas_procesos_test {

namespace {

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
    proceso("13", "mal\xff\n", QByteArray("mal\xff\0", 5));  // not UTF-8: U+FFFD for the bad byte
    QDir(proc.path()).mkpath("self");  // not a process number
    auto nombres = plataforma::nombres_de_proc(proc.path().toStdString());
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"bash", "mal\xEF\xBF\xBD", "obs", "un_nombre_largo_de_veras"}));
}

TEST(Procesos, LaListaRealNosIncluyeYLaDadaLaSustituye) {
    // This test binary is running, under its own name (whatever the file
    // is called: another run of the suite may be on the list too).
    const std::string propio = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const auto nombres = guardas::lista_procesos();
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), propio), nombres.end()) << propio;

    // A machine given through the environment is the whole list: this
    // binary is not on it.
    QTemporaryDir proc;
    QDir(proc.path()).mkpath("7");
    QFile c(proc.path() + "/7/comm");
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write("obs\n");
    c.close();
    {
        prueba::VariableEntorno dada("DAVID_PROCESOS", proc.path().toStdString());
        EXPECT_EQ(guardas::lista_procesos(), std::vector<std::string>{"obs"});
    }
    {
        prueba::VariableEntorno vacia("DAVID_PROCESOS", "");
        EXPECT_FALSE(guardas::lista_procesos().empty()) << "an empty setting is no machine";
    }
}

// The image paths the PC tools look at come from the same given machine:
// a test's program sees the processes the test laid out, not this machine's.
TEST(Procesos, ConRutaLaDadaSustituyeALaReal) {
    const auto yo = static_cast<std::uint32_t>(::getpid());
    const auto con_pid = [](std::uint32_t pid) {
        return [pid](const plataforma::Proceso& p) { return p.pid == pid; };
    };
    auto reales = plataforma::procesos_con_ruta();
    EXPECT_NE(std::find_if(reales.begin(), reales.end(), con_pid(yo)), reales.end());

    QTemporaryDir proc;
    QTemporaryDir raiz;
    const QString dentro = raiz.path() + "/C/Program Files/obs-studio/bin/64bit/obs64.exe";
    QDir(proc.path()).mkpath("7");
    ASSERT_TRUE(QFile::link(dentro, proc.path() + "/7/exe"));
    QDir(proc.path()).mkpath("8");
    ASSERT_TRUE(QFile::link("/usr/bin/otro", proc.path() + "/8/exe"));
    QDir(proc.path()).mkpath("9");  // no image to read: left out
    prueba::VariableEntorno dada("DAVID_PROCESOS", proc.path().toStdString());

    const auto por_pid = [](std::vector<plataforma::Proceso> v) {
        std::vector<std::pair<std::uint32_t, std::string>> r;
        for (auto& p : v) r.emplace_back(p.pid, p.nombre + " " + p.ruta);
        std::sort(r.begin(), r.end());
        return r;
    };
    {
        prueba::VariableEntorno sin_raiz("DAVID_RAIZ_WINDOWS", std::nullopt);
        EXPECT_EQ(por_pid(plataforma::procesos_con_ruta()),
                  (std::vector<std::pair<std::uint32_t, std::string>>{
                      {7, "obs64.exe C:" + QString(dentro).replace('/', '\\').toStdString()},
                      {8, "otro C:\\usr\\bin\\otro"}}));
    }
    {
        prueba::VariableEntorno con_raiz("DAVID_RAIZ_WINDOWS", raiz.path().toStdString());
        EXPECT_EQ(por_pid(plataforma::procesos_con_ruta()),
                  (std::vector<std::pair<std::uint32_t, std::string>>{
                      {7, "obs64.exe C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"}}));
    }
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

}  // namespace unidad_guardas_procesos_test
