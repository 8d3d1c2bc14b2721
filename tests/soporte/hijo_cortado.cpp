/*
 * Starts the running test binary again as a child process and tells whether it crashed, then lists
 * the restore marks such a death left on disk. The child inherits this process's environment with
 * the caller's variables laid over it. It finds its own binary through /proc, so it needs Linux.
 */
#include "soporte/hijo_cortado.hpp"

#include <QProcess>
#include <QProcessEnvironment>

#include <system_error>

#include "obs/respaldo/restaurar.hpp"

namespace prueba {

bool correr_hijo(const std::string& filtro, const std::map<std::string, std::string>& variables,
                 const std::optional<std::string>& corte, std::string& salida) {
    QProcess hijo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const auto& [nombre, valor] : variables) entorno.insert(QString::fromStdString(nombre), QString::fromStdString(valor));
    // Set after the caller's variables, so `corte` wins over an entry of the same name; without it
    // an inherited kill point is dropped.
    if (corte) entorno.insert("DAVID_CORTAR_EN", QString::fromStdString(*corte));
    else entorno.remove("DAVID_CORTAR_EN");
    // A run split in shards gives its share to this process, not to the
    // child: the child runs its one test whatever share this one has.
    entorno.remove("GTEST_TOTAL_SHARDS");
    entorno.remove("GTEST_SHARD_INDEX");
    hijo.setProcessEnvironment(entorno);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    hijo.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
               {"--gtest_also_run_disabled_tests", QString::fromStdString("--gtest_filter=" + filtro)});
    if (!hijo.waitForStarted(60000)) return false;
    if (!hijo.waitForFinished(120000)) {
        hijo.kill();
        hijo.waitForFinished(60000);
    }
    salida = hijo.readAll().toStdString();
    // CrashExit means death by a signal: a child whose test merely fails exits normally and gives
    // false.
    return hijo.exitStatus() == QProcess::CrashExit;
}

std::vector<std::string> marcas_de_restauracion(const std::filesystem::path& carpeta) {
    std::vector<std::string> r;
    std::error_code e;
    // With the error code, a folder that cannot be opened gives an empty list instead of throwing.
    for (const auto& x : std::filesystem::directory_iterator(carpeta, e)) {
        const std::string n = x.path().filename().string();
        if (n.ends_with(obs::respaldo::SUFIJO_RESTAURANDO)) r.push_back(n);
    }
    return r;
}

}  // namespace prueba
