#include "soporte/obs_real.hpp"
#include "soporte/rutas.hpp"

#include <QProcess>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <nlohmann/json.hpp>

namespace prueba {

namespace {

std::string leer(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string carpeta_del_arnes() {
    const char* otro = std::getenv("DAVID_OBS_PRUEBA");
    return otro != nullptr && *otro != '\0' ? otro : prueba::ruta_obs_prueba();
}

std::string guion_del_arnes() { return std::string(prueba::ruta_datos()) + "/../harness/obs.sh"; }

bool arnes(const char* accion) { return arnes(accion, carpeta_del_arnes()); }

bool arnes(const char* accion, const std::string& carpeta, const std::vector<std::string>& entorno) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!entorno.empty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const auto& v : entorno) {
            const auto igual = v.find('=');
            e.insert(QString::fromStdString(v.substr(0, igual)),
                     QString::fromStdString(igual == std::string::npos ? std::string() : v.substr(igual + 1)));
        }
        p.setProcessEnvironment(e);
    }
    p.start("bash", {QString::fromStdString(guion_del_arnes()), accion, QString::fromStdString(carpeta)});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

ObsReal obs_real() { return obs_real(carpeta_del_arnes()); }

ObsReal obs_real(const std::string& dir) {
    std::ifstream f(dir + "/conexion.json");
    ObsReal r;
    if (!f) {
        ADD_FAILURE() << "OBS de prueba no arrancado: falta " << dir
                      << "/conexion.json (lo escribe tests/harness/obs.sh iniciar)";
        return r;
    }
    auto j = nlohmann::json::parse(f, nullptr, false);
    if (!j.is_object() || !j.contains("url") || !j.contains("contrasena") || !j.contains("puerto")) {
        ADD_FAILURE() << dir << "/conexion.json no es lo que escribe el arnés";
        return r;
    }
    r.url = j.at("url").get<std::string>();
    r.contrasena = j.at("contrasena").get<std::string>();
    r.rtmp = j.value("rtmp", std::string());
    r.puerto = j.at("puerto").get<int>();
    r.grabaciones = j.value("grabaciones", std::string());
    r.registro_rtmp = j.value("registro_rtmp", std::string());
    return r;
}

std::uint64_t memoria_obs() {
    const pid_t pid = pid_obs();
    if (pid <= 0) return 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string linea;
    while (std::getline(f, linea))
        if (linea.starts_with("VmRSS:")) {
            std::istringstream s(linea.substr(6));
            std::uint64_t kb = 0;
            s >> kb;
            return kb * 1024;
        }
    return 0;
}

pid_t pid_obs() {
    const std::string casa = "HOME=" + carpeta_del_arnes() + "/home";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string nombre = e.path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
        if (leer(e.path() / "comm") != "obs\n") continue;
        const std::string entorno = leer(e.path() / "environ");
        std::size_t i = 0;
        while (i < entorno.size()) {
            const std::size_t fin = entorno.find('\0', i);
            if (entorno.substr(i, fin - i) == casa) return static_cast<pid_t>(std::stoi(nombre));
            if (fin == std::string::npos) break;
            i = fin + 1;
        }
    }
    return 0;
}

Congelado::Congelado(pid_t p) : pid(p) {
    if (pid > 0) ::kill(pid, SIGSTOP);
}

Congelado::~Congelado() {
    if (pid > 0) ::kill(pid, SIGCONT);
}

}  // namespace prueba
