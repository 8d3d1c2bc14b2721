// A fake of VoiceMeeter's remote-control library, built by the tests as a
// shared library named like the real one and loaded through the program's own
// loader. It exports the vendor's C entry points over a mixer state of its
// own (a write changes what the next read gives), and a few vmf_* functions
// through which a test sets the edition, the login answer, when a change is
// reported, and which parameters fail. Built with DAVID_SIN_LOGOUT it lacks
// VBVMR_Logout, like a damaged installation.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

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
    std::map<std::string, float> valores;
    std::int32_t estado_tipo = 0, tipo = 2;
    std::int32_t login = 0;
    int logins = 0;
    int sucio_tras = 1;       // polls until a change is reported; -1: never
    int sondeos = 0;          // IsParametersDirty calls since the last write
    int sondeos_totales = 0;
    int lecturas = 0;
    bool pendiente = false;
    std::set<std::string> no_lee, no_escribe, no_toma;
    std::set<std::string> falla_tras_escribir;  // reads fail after a write of it
    std::set<std::string> escritos;
};

Mezclador& mezclador() {
    static Mezclador m;
    return m;
}

}  // namespace

EXPORTA std::int32_t LLAMADA VBVMR_Login() {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    ++m.logins;
    return m.login;
}

#ifndef DAVID_SIN_LOGOUT
EXPORTA std::int32_t LLAMADA VBVMR_Logout() { return 0; }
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
    ++m.sondeos_totales;
    if (!m.pendiente) return 0;
    ++m.sondeos;
    if (m.sucio_tras >= 0 && m.sondeos >= m.sucio_tras) {
        m.pendiente = false;
        return 1;
    }
    return 0;
}

EXPORTA std::int32_t LLAMADA VBVMR_GetParameterFloat(const char* nombre, float* valor) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    ++m.lecturas;
    const std::string n(nombre);
    if (m.no_lee.count(n) || (m.falla_tras_escribir.count(n) && m.escritos.count(n))) return -3;
    auto it = m.valores.find(n);
    *valor = it == m.valores.end() ? 0.0f : it->second;
    return 0;
}

EXPORTA std::int32_t LLAMADA VBVMR_SetParameterFloat(const char* nombre, float valor) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    const std::string n(nombre);
    if (m.no_escribe.count(n)) return -5;
    m.escritos.insert(n);
    if (!m.no_toma.count(n)) m.valores[n] = valor;
    m.pendiente = true;
    m.sondeos = 0;
    return 0;
}

// The test's side.
EXPORTA void vmf_reiniciar() {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    m.valores.clear();
    m.estado_tipo = 0;
    m.tipo = 2;
    m.login = 0;
    m.logins = 0;
    m.sucio_tras = 1;
    m.sondeos = m.sondeos_totales = m.lecturas = 0;
    m.pendiente = false;
    m.no_lee.clear();
    m.no_escribe.clear();
    m.no_toma.clear();
    m.falla_tras_escribir.clear();
    m.escritos.clear();
}
EXPORTA void vmf_tipo(std::int32_t estado, std::int32_t tipo) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    m.estado_tipo = estado;
    m.tipo = tipo;
}
EXPORTA void vmf_login(std::int32_t r) {
    std::lock_guard l(mezclador().m);
    mezclador().login = r;
}
EXPORTA int vmf_logins() {
    std::lock_guard l(mezclador().m);
    return mezclador().logins;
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
EXPORTA void vmf_fijar(const char* n, float v) {
    std::lock_guard l(mezclador().m);
    mezclador().valores[n] = v;
}
EXPORTA float vmf_valor(const char* n) {
    std::lock_guard l(mezclador().m);
    auto& v = mezclador().valores;
    auto it = v.find(n);
    return it == v.end() ? 0.0f : it->second;
}
// que: 0 read fails, 1 write refused, 2 write accepted but not taken, 3 reads fail once written.
EXPORTA void vmf_fallar(const char* n, int que) {
    auto& m = mezclador();
    std::lock_guard l(m.m);
    (que == 0 ? m.no_lee : que == 1 ? m.no_escribe : que == 2 ? m.no_toma : m.falla_tras_escribir).insert(n);
}
