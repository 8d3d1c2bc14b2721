#include "plataforma/procesos.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace plataforma {

std::vector<std::string> nombres_de_tasklist(std::string_view salida) {
    std::vector<std::string> nombres;
    std::size_t inicio = 0;
    while (inicio <= salida.size()) {
        std::size_t fin = salida.find('\n', inicio);
        if (fin == std::string_view::npos) fin = salida.size();
        std::string_view linea = salida.substr(inicio, fin - inicio);
        if (auto q1 = linea.find('"'); q1 != std::string_view::npos) {
            auto resto = linea.substr(q1 + 1);
            auto q2 = resto.find('"');
            auto nombre = resto.substr(0, q2);  // npos: to the end of the line
            if (q2 == std::string_view::npos && !nombre.empty() && nombre.back() == '\r') nombre.remove_suffix(1);
            nombres.emplace_back(nombre);
        }
        if (fin == salida.size()) break;
        inicio = fin + 1;
    }
    return nombres;
}

std::vector<std::string> nombres_de_proc(const std::string& carpeta_proc) {
    std::vector<std::string> nombres;
    QDir proc(QString::fromStdString(carpeta_proc));
    const auto entradas = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& pid : entradas) {
        bool numero = false;
        pid.toULongLong(&numero);
        if (!numero) continue;
        QFile comm(proc.filePath(pid + "/comm"));
        if (!comm.open(QIODevice::ReadOnly)) continue;  // the process may have ended meanwhile
        QByteArray nombre = comm.readAll().trimmed();
        // The kernel keeps 15 bytes of the name; argv[0] has it whole.
        if (nombre.size() >= 15) {
            QFile cmdline(proc.filePath(pid + "/cmdline"));
            if (cmdline.open(QIODevice::ReadOnly)) {
                QByteArray argv0 = cmdline.readAll();
                argv0 = argv0.left(argv0.indexOf('\0') < 0 ? argv0.size() : argv0.indexOf('\0'));
                QByteArray base = argv0.mid(argv0.lastIndexOf('/') + 1);
                if (base.startsWith(nombre)) nombre = base;
            }
        }
        if (!nombre.isEmpty()) nombres.push_back(QString::fromUtf8(nombre).toStdString());
    }
    return nombres;
}

std::vector<std::string> lista_procesos() {
#ifdef _WIN32
    QProcess p;
    p.setProgram("tasklist");
    p.setArguments({"/fo", "csv", "/nh"});
    p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) { a->flags |= 0x08000000; });  // CREATE_NO_WINDOW
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(10000)) return {};
    p.waitForFinished(30000);
    // Invalid UTF-8 becomes U+FFFD on the way through QString.
    return nombres_de_tasklist(QString::fromUtf8(p.readAllStandardOutput()).toStdString());
#else
    return nombres_de_proc("/proc");
#endif
}

}  // namespace plataforma
