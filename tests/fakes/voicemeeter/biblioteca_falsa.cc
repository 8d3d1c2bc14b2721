// A fake of VoiceMeeter's remote-control library, built by the tests as a
// shared library named like the real one and loaded through the program's own
// loader. It exports the vendor's C entry points over a mixer of its own and
// behaves as the real library does:
//  - the status codes: 1 from Login when the application is not running, -2
//    from every call while it is not running, -2 from a second Login without
//    Logout, -3 for a parameter name the running edition does not have (names
//    compared without case, as the engine does);
//  - after Login the values read are stale (0.0) until IsParametersDirty has
//    reported the first update, which comes a few polls later;
//  - a write is taken by the engine later: reads give the old value until
//    IsParametersDirty has reported it; gains are held within -60..12 dB;
//  - a value moved by the streamer (vmf_fijar) is reported as dirty too.
// A few vmf_* functions let a test set the edition, the login answer, how many
// polls the engine takes, and which parameters fail; the fake also keeps the
// threads that polled it. Built with DAVID_SIN_LOGOUT it lacks VBVMR_Logout,
// like a damaged installation.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#ifdef _WIN32
#define EXPORTA extern "C" __declspec(dllexport)
#define LLAMADA __stdcall
#else
#define EXPORTA extern "C" __attribute__((visibility("default")))
#define LLAMADA
#endif

namespace {

struct Mezclador {
    std::mutex m;
    std::map<std::string, float> valores;      // the engine's own, by lower-case name
    std::map<std::string, float> pendientes;   // written, not yet taken
    std::int32_t estado_tipo = 0, tipo = 2;
    std::optional<std::int32_t> login_forzado;
    bool conectado = false;
    int logins = 0;
    int asentar_tras = 1;     // polls after Login until the first update; -1: never
    bool asentado = true;
    int sondeos_login = 0;
    int sucio_tras = 1;       // polls until a write is taken and reported; -1: never
    int sondeos = 0;          // IsParametersDirty calls since the last write
    int sondeos_totales = 0;
    int lecturas = 0;
    bool aviso = false;       // a value moved by the streamer, not reported yet
    std::map<std::string, std::int32_t> no_lee, no_escribe;
    std::set<std::string> no_toma, falla_tras_escribir, escritos;
    std::set<std::thread::id> hilos;
};

Mezclador& mezclador() {
    static Mezclador m;
    return m;
}

std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Does the running edition have this parameter? Strips and buses of its own
// counts; Gain and Mute on both; A1..An and B1..Bm on strips.
bool existe(const Mezclador& m, const std::string& nombre) {
    const int ediciones[3][4] = {{3, 2, 1, 1}, {5, 5, 3, 2}, {8, 8, 5, 3}};  // strips, buses, A, B
    if (m.tipo < 1 || m.tipo > 3) return false;
    const auto& t = ediciones[m.tipo - 1];
    for (int i = 0; i < t[0]; ++i) {
        const std::string s = "strip[" + std::to_string(i) + "].";
        if (nombre == s + "gain" || nombre == s + "mute") return true;
        for (int a = 1; a <= t[2]; ++a)
            if (nombre == s + "a" + std::to_string(a)) return true;
        for (int b = 1; b <= t[3]; ++b)
            if (nombre == s + "b" + std::to_string(b)) return true;
    }
    for (int j = 0; j < t[1]; ++j) {
        const std::string s = "bus[" + std::to_string(j) + "].";
        if (nombre == s + "gain" || nombre == s + "mute") return true;
    }
    return false;
}

float tomado(const std::string& nombre, float valor) {
    if (nombre.ends_with(".gain")) return std::clamp(valor, -60.0f, 12.0f);
    return valor;
}

void tomar_pendientes(Mezclador& m) {
    for (const auto& [n, v] : m.pendientes)
        if (!m.no_toma.count(n)) m.valores[n] = tomado(n, v);
    m.pendientes.clear();
}

}  // namespace

EXPORTA std::int32_t LLAMADA VBVMR_Login() {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    ++m.logins;
    if (m.login_forzado) {
        if (*m.login_forzado < 0) return *m.login_forzado;
        m.conectado = true;
        if (*m.login_forzado == 1) m.estado_tipo = -2;
        m.asentado = false;
        m.sondeos_login = 0;
        return *m.login_forzado;
    }
    if (m.conectado) return -2;
    m.conectado = true;
    m.asentado = false;
    m.sondeos_login = 0;
    return m.estado_tipo == 0 ? 0 : 1;
}

#ifndef DAVID_SIN_LOGOUT
EXPORTA std::int32_t LLAMADA VBVMR_Logout() {
    std::lock_guard l(mezclador().m);
    mezclador().conectado = false;
    return 0;
}
#endif

EXPORTA std::int32_t LLAMADA VBVMR_GetVoicemeeterType(std::int32_t* tipo) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    if (m.estado_tipo == 0) *tipo = m.tipo;
    return m.estado_tipo;
}

EXPORTA std::int32_t LLAMADA VBVMR_IsParametersDirty() {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    m.hilos.insert(std::this_thread::get_id());
    ++m.sondeos_totales;
    if (m.estado_tipo != 0) return m.estado_tipo;
    if (!m.asentado) {
        ++m.sondeos_login;
        if (m.asentar_tras < 0 || m.sondeos_login < m.asentar_tras) return 0;
        m.asentado = true;
        return 1;
    }
    if (!m.pendientes.empty()) {
        ++m.sondeos;
        if (m.sucio_tras >= 0 && m.sondeos >= m.sucio_tras) {
            tomar_pendientes(m);
            m.aviso = false;
            return 1;
        }
    }
    if (m.aviso) {
        m.aviso = false;
        return 1;
    }
    return 0;
}

EXPORTA std::int32_t LLAMADA VBVMR_GetParameterFloat(const char* nombre, float* valor) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    ++m.lecturas;
    if (m.estado_tipo != 0) return m.estado_tipo;
    const std::string n = minusculas(nombre);
    if (!existe(m, n)) return -3;
    if (auto f = m.no_lee.find(n); f != m.no_lee.end()) return f->second;
    if (m.falla_tras_escribir.count(n) && m.escritos.count(n)) return -1;
    if (!m.asentado) {
        *valor = 0.0f;
        return 0;
    }
    auto it = m.valores.find(n);
    *valor = it == m.valores.end() ? 0.0f : it->second;
    return 0;
}

EXPORTA std::int32_t LLAMADA VBVMR_SetParameterFloat(const char* nombre, float valor) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    if (m.estado_tipo != 0) return m.estado_tipo;
    const std::string n = minusculas(nombre);
    if (!existe(m, n)) return -3;
    if (auto f = m.no_escribe.find(n); f != m.no_escribe.end()) return f->second;
    m.escritos.insert(n);
    m.pendientes[n] = valor;
    m.sondeos = 0;
    return 0;
}

// The test's side. A reset leaves the fake logged out and settled, with the
// defaults: Banana running, Login answered as the library does, a write taken
// at the first poll.
EXPORTA void vmf_reiniciar() {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    m.valores.clear();
    m.pendientes.clear();
    m.estado_tipo = 0;
    m.tipo = 2;
    m.login_forzado.reset();
    m.conectado = false;
    m.logins = 0;
    m.asentar_tras = 1;
    m.asentado = true;
    m.sondeos_login = 0;
    m.sucio_tras = 1;
    m.sondeos = m.sondeos_totales = m.lecturas = 0;
    m.aviso = false;
    m.no_lee.clear();
    m.no_escribe.clear();
    m.no_toma.clear();
    m.falla_tras_escribir.clear();
    m.escritos.clear();
    m.hilos.clear();
}
// estado: what GetVoicemeeterType returns (0 running, -1 no client, -2 not
// running), also answered by every other call while not 0.
EXPORTA void vmf_tipo(std::int32_t estado, std::int32_t tipo) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    m.estado_tipo = estado;
    m.tipo = tipo;
}
// Login's answer from now on: negative refused, 1 logged in with the
// application not running, 0 logged in.
EXPORTA void vmf_login(std::int32_t r) {
    std::lock_guard l(mezclador().m);
    mezclador().login_forzado = r;
}
EXPORTA int vmf_logins() {
    std::lock_guard l(mezclador().m);
    return mezclador().logins;
}
EXPORTA void vmf_asentar_tras(int n) {
    std::lock_guard l(mezclador().m);
    mezclador().asentar_tras = n;
}
EXPORTA void vmf_sucio_tras(int n) {
    std::lock_guard l(mezclador().m);
    mezclador().sucio_tras = n;
}
EXPORTA int vmf_sondeos() {
    std::lock_guard l(mezclador().m);
    return mezclador().sondeos_totales;
}
EXPORTA int vmf_lecturas() {
    std::lock_guard l(mezclador().m);
    return mezclador().lecturas;
}
EXPORTA int vmf_hilos() {
    std::lock_guard l(mezclador().m);
    return static_cast<int>(mezclador().hilos.size());
}
// The streamer moves a value in VoiceMeeter's window.
EXPORTA void vmf_fijar(const char* n, float v) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    m.valores[minusculas(n)] = v;
    m.aviso = true;
}
EXPORTA float vmf_valor(const char* n) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    auto it = m.valores.find(minusculas(n));
    return it == m.valores.end() ? 0.0f : it->second;
}
// que: 0 read fails with `codigo`, 1 write refused with `codigo`, 2 write
// accepted but never taken, 3 reads fail (-1) once written.
EXPORTA void vmf_fallar(const char* nombre, int que, std::int32_t codigo) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    const std::string n = minusculas(nombre);
    if (que == 0) m.no_lee[n] = codigo;
    else if (que == 1) m.no_escribe[n] = codigo;
    else (que == 2 ? m.no_toma : m.falla_tras_escribir).insert(n);
}
