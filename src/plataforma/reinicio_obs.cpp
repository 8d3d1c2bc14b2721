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
constexpr const char* A_MANO = "No sé reiniciar OBS en este equipo: ciérralo y ábrelo tú.";
}  // namespace

lib::Resultado<std::string> reiniciar_obs() {
#ifdef _WIN32
    return lib::falla(A_MANO);
#else
    const char* programa = std::getenv("DAVID_REINICIAR_OBS");
    if (!programa || !*programa) return lib::falla(A_MANO);
    QProcess p;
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
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return lib::falla("No pude reiniciar OBS: el reinicio falló.");
    }
    return std::string("OBS reiniciado");
#endif
}

}  // namespace plataforma
