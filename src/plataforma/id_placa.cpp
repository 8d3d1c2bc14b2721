/*
 * Gets the board UUID as raw text, on Windows from a child process and elsewhere from a file. In
 * salida_de_programa one time limit covers both the start of the program and its run.
 */
#include "plataforma/id_placa.hpp"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include "lib/base/archivos.hpp"

namespace plataforma {

std::optional<std::string> salida_de_programa(const std::string& programa, const std::vector<std::string>& argumentos,
                                              std::chrono::milliseconds limite) {
    QStringList lista;
    for (const auto& a : argumentos) lista << QString::fromStdString(a);
    QProcess proceso;
#ifdef _WIN32
    proceso.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= 0x08000000;  // CREATE_NO_WINDOW
    });
#endif
    proceso.setProcessChannelMode(QProcess::SeparateChannels);
    proceso.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer reloj;
    reloj.start();
    proceso.start(QString::fromStdString(programa), lista);
    if (!proceso.waitForStarted(static_cast<int>(limite.count()))) return std::nullopt;
    // The time the start took is taken off: with a limit of 10000 ms and 300 ms spent, 9700
    // remain. It must not go negative, because QProcess takes -1 as waiting without end.
    const auto resto = std::max<qint64>(0, limite.count() - reloj.elapsed());
    if (!proceso.waitForFinished(static_cast<int>(resto))) {
        proceso.kill();
        // Gives the killed process up to a second to end before proceso is destroyed, so the call
        // can outlast limite.
        proceso.waitForFinished(1000);
        return std::nullopt;
    }
    // The exit code is not looked at: a program that ends with an error still yields what it
    // printed.
    const QByteArray salida = proceso.readAllStandardOutput();
    return std::string(salida.constData(), static_cast<std::size_t>(salida.size()));
}

std::optional<std::string> leer_uuid_placa(std::chrono::milliseconds limite) {
#ifdef _WIN32
    return salida_de_programa("powershell.exe",
                              {"-NoProfile", "-NonInteractive", "-Command",
                               "(Get-CimInstance Win32_ComputerSystemProduct).UUID"},
                              limite);
#else
    (void)limite;
    auto contenido = lib::leer_archivo("/sys/class/dmi/id/product_uuid", 4096);
    if (!contenido) return std::nullopt;
    return std::move(*contenido);
#endif
}

}  // namespace plataforma
