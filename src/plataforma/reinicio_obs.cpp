/*
 * Restarts OBS by running the program named in an environment variable and waiting for it to
 * finish. On Windows, or with the variable unset or empty, it fails with the text for restarting
 * by hand. The call blocks its thread throughout.
 */
#include "plataforma/reinicio_obs.hpp"

#ifndef _WIN32
#include <QProcess>
#include <QString>

#include <cstdlib>
#endif

namespace plataforma {

namespace {
#ifndef _WIN32
constexpr int LIMITE_MS = 120000;  // closing and opening OBS with its scenes
#endif
}  // namespace

bool sabe_reiniciar_obs() {
#ifdef _WIN32
    return false;
#else
    const char* programa = std::getenv("DAVID_REINICIAR_OBS");
    return programa && *programa;
#endif
}

lib::Resultado<std::string> reiniciar_obs() {
#ifdef _WIN32
    return lib::falla(std::string(REINICIO_A_MANO));
#else
    if (!sabe_reiniciar_obs()) return lib::falla(std::string(REINICIO_A_MANO));
    const char* programa = std::getenv("DAVID_REINICIAR_OBS");
    QProcess p;
    // The whole text is the program's path, so spaces in it don't split off arguments.
    p.setProgram(QString::fromLocal8Bit(programa));
    p.setArguments({});
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(10000)) return lib::falla("No pude reiniciar OBS: el programa de reinicio no arrancó.");
    if (!p.waitForFinished(LIMITE_MS)) {
        p.kill();
        p.waitForFinished(5000);
        return lib::falla("No pude reiniciar OBS: tardó demasiado en cerrarse y abrirse.");
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return lib::falla("No pude reiniciar OBS: el reinicio falló.");
    }
    return std::string("OBS reiniciado");
#endif
}

}  // namespace plataforma
