/*
 * Builds a snapshot of a process tree in two passes over /proc. The parent of every numeric entry
 * is noted first, then the tree grows from the root and each process's memory is read as it joins.
 * An unreadable file counts as empty text, so a process that ends midway does not stop the walk.
 * The totals and the table work on the finished list alone.
 */
#include "procesos.hpp"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <utility>

#include "soporte/medida.hpp"

namespace prueba {
namespace {

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int padre_de(int pid) {
    const QByteArray stat = leer(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name in parentheses may itself hold spaces or parentheses, so fields are counted from
    // the last one: "12 (a) b) S 7 ..." leaves "S 7 ...", whose second field is the parent, 7.
    const int cierre = stat.lastIndexOf(')');
    if (cierre < 0) return -1;
    const QList<QByteArray> campos = stat.mid(cierre + 2).split(' ');
    return campos.size() > 1 ? campos[1].toInt() : -1;
}

// PSS, private (Private_Clean + Private_Dirty) and anonymous memory of one process.
Proceso proceso(int pid, std::string clase) {
    double pss = 0, privada = 0, anonima = 0, propia = 0;
    for (const QByteArray& linea : leer(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)).split('\n')) {
        const int dos_puntos = linea.indexOf(':');
        if (dos_puntos < 0) continue;
        const QByteArray clave = linea.left(dos_puntos);
        // From "Pss:   2048 kB" this takes "2048"; text that is no number gives 0.
        const double kb = linea.mid(dos_puntos + 1).trimmed().split(' ').value(0).toDouble();
        if (clave == "Pss") pss += kb;
        else if (clave == "Private_Clean" || clave == "Private_Dirty") privada += kb;
        else if (clave == "Anonymous") anonima += kb;
        else if (clave == "Pss_Anon" || clave == "Pss_Shmem") propia += kb;
    }
    return {pid, std::move(clase), pss / 1024.0, privada / 1024.0, anonima / 1024.0, propia / 1024.0};
}

std::string clase_de(int pid) {
    // Arguments in cmdline are separated by NUL bytes, not spaces.
    const QList<QByteArray> args = leer(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    for (const QByteArray& a : args)
        if (a.startsWith("--type=")) {
            std::string c = a.mid(7).toStdString();
            // "--type=utility" with "--utility-sub-type=x" gives "utility x"; 7 and 19 are the
            // lengths of the two prefixes.
            for (const QByteArray& b : args)
                if (b.startsWith("--utility-sub-type=")) c += " " + b.mid(19).toStdString();
            return c;
        }
    return "navegador " + QFileInfo(QString::fromUtf8(args.value(0))).fileName().toStdString();
}

}  // namespace

std::vector<Proceso> arbol_procesos(int raiz) {
    std::map<int, int> padres;
    for (const QString& e : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int pid = e.toInt(&ok);
        if (ok) padres[pid] = padre_de(pid);
    }
    std::vector<Proceso> todos{proceso(raiz, clase_de(raiz))};
    // By index, because push_back may move the vector's storage. Appended children are visited in
    // later turns, which brings in their own descendants.
    for (std::size_t i = 0; i < todos.size(); ++i)
        for (const auto& [pid, padre] : padres)
            if (padre == todos[i].pid) {
                // A zygote's children keep its command line: they are the renderers.
                std::string clase = clase_de(pid);
                if (clase == "zygote" && todos[i].clase == "zygote") clase = "renderer (hijo del zygote)";
                todos.push_back(proceso(pid, std::move(clase)));
            }
    return todos;
}

// `campo` is a pointer to a member, so one loop sums whichever field the caller picks.
double total_procesos(const std::vector<Proceso>& ps, double Proceso::*campo) {
    double t = 0;
    for (const auto& p : ps) t += p.*campo;
    return t;
}

void imprimir_procesos(const char* quien, const std::vector<Proceso>& ps) {
    std::printf("%s, por proceso (MB: PSS, privada, anónima):\n", quien);
    for (const auto& p : ps)
        std::printf("  %7s %7s %7s  %-28s %d\n", num(p.pss_mb, 1).c_str(), num(p.privada_mb, 1).c_str(),
                    num(p.anonima_mb, 1).c_str(), p.clase.c_str(), p.pid);
    std::printf("  %7s %7s %7s  total\n", num(total_procesos(ps), 1).c_str(),
                num(total_procesos(ps, &Proceso::privada_mb), 1).c_str(),
                num(total_procesos(ps, &Proceso::anonima_mb), 1).c_str());
}

}  // namespace prueba
