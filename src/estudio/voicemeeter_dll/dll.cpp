/*
 * Locates VoiceMeeter's library through the registry, loads it, binds six entry points and logs
 * in, then reads and writes single parameters by name. The calls go in a fixed order: cargar
 * yields the handle, asentar waits until its values are fresh, and only then do leer and escribir
 * give meaningful results. Status codes become user texts through motivo and fallo. Nothing here
 * locks; the caller holds the slot's mutex.
 */
#include "estudio/voicemeeter_dll/dll.hpp"

#include <chrono>
#include <filesystem>

#include "plataforma/biblioteca.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/reloj.hpp"

namespace estudio::voicemeeter_dll {

Ranura DLL;

namespace {

// "C:\Apps\Mixer\setup.exe" → "C:\Apps\Mixer"; "" when there is no folder part.
std::string carpeta_de(std::string_view ruta) {
    const auto corte = ruta.find_last_of("\\/");
    if (corte == std::string_view::npos) return {};
    std::string carpeta(ruta.substr(0, corte));
    // A drive or file-system root alone is no installation folder.
    if (carpeta.empty() || (carpeta.size() == 2 && carpeta[1] == ':')) return {};
    return carpeta;
}

}  // namespace

lib::Resultado<std::string> ubicar(plataforma::Registro& registro) {
    using plataforma::Raiz;
    // The 32-bit view wins when both keys exist. A missing key means not installed, while a key
    // without a usable text value means the place is unknown.
    std::string_view clave;
    if (registro.existe_clave(Raiz::Maquina, kClaveDesinstalar32)) clave = kClaveDesinstalar32;
    else if (registro.existe_clave(Raiz::Maquina, kClaveDesinstalar)) clave = kClaveDesinstalar;
    else return lib::falla(std::string(NO_INSTALADO));
    auto valor = registro.leer(Raiz::Maquina, clave, "UninstallString");
    if (!valor || !valor->es_texto()) return lib::falla(std::string(NO_ENCUENTRO));
    // Trailing NULs go before the quotes: with a NUL still at the end, the closing quote would not
    // be the last character and would stay.
    std::string texto = *valor->como_texto();
    while (!texto.empty() && texto.back() == '\0') texto.pop_back();
    std::string_view sin_comillas = texto;
    while (sin_comillas.starts_with('"')) sin_comillas.remove_prefix(1);
    while (sin_comillas.ends_with('"')) sin_comillas.remove_suffix(1);
    const std::string carpeta = carpeta_de(sin_comillas);
    // No folder, or one that is not absolute: the system's search order would
    // pick the library, and a planted one would run inside the program.
    if (carpeta.empty() || !std::filesystem::path(carpeta).is_absolute()) return lib::falla(std::string(NO_ENCUENTRO));
    return (std::filesystem::path(carpeta) / std::string(kArchivo)).string();
}

lib::Resultado<void*> simbolo(void* modulo, const std::string& nombre) {
    void* p = plataforma::simbolo_biblioteca(modulo, nombre);
    if (!p) return lib::falla("La DLL de Voicemeeter no tiene " + nombre);
    return p;
}

lib::Resultado<DllVoicemeeter> cargar(plataforma::Registro& registro) {
    auto ruta = ubicar(registro);
    if (!ruta) return lib::falla(ruta.error());
    auto modulo = plataforma::cargar_biblioteca(*ruta);
    if (!modulo) return lib::falla("No se pudo cargar la DLL de Voicemeeter: " + modulo.error());
    void* punteros[6];
    const char* nombres[6] = {"VBVMR_Login",          "VBVMR_Logout",           "VBVMR_GetVoicemeeterType",
                              "VBVMR_IsParametersDirty", "VBVMR_GetParameterFloat", "VBVMR_SetParameterFloat"};
    // Every name is resolved before the login, so a library that lacks one is refused without
    // opening a session.
    for (int i = 0; i < 6; ++i) {
        auto p = simbolo(*modulo, nombres[i]);
        if (!p) return lib::falla(p.error());
        punteros[i] = *p;
    }
    // 1 is a login too: the library answers, VoiceMeeter itself is not running
    // yet (every later call says -2 until it is).
    const std::int32_t login = reinterpret_cast<FnSinArgs>(punteros[0])();
    if (login < 0) {
        // -2 here: a login already open, which only a logout ends.
        const std::string por = login == -2 ? ": ya había una abierta" : motivo(login);
        return lib::falla("Voicemeeter no aceptó la conexión" + por + " (código " + std::to_string(login) + ")");
    }
    // The casts check nothing, so each index must match both its place in nombres and the function
    // type. asentado stays false, which makes asentar wait after this login.
    DllVoicemeeter dll;
    dll.logout = reinterpret_cast<FnSinArgs>(punteros[1]);
    dll.tipo = reinterpret_cast<FnTipo>(punteros[2]);
    dll.sucio = reinterpret_cast<FnSinArgs>(punteros[3]);
    dll.leer = reinterpret_cast<FnLeer>(punteros[4]);
    dll.escribir = reinterpret_cast<FnEscribir>(punteros[5]);
    dll.modulo = *modulo;
    return dll;
}

lib::Resultado<DllVoicemeeter> cargar() { return cargar(plataforma::registro_del_sistema()); }

// -2 is left out because its meaning depends on the call: at login a session is already open,
// elsewhere VoiceMeeter is not running. cargar and fallo each handle it themselves.
std::string motivo(std::int32_t codigo) {
    switch (codigo) {
        case -1: return ": falló su biblioteca";
        case -3: return ": no conoce ese parámetro";
        case -5: return ": su biblioteca no es de la misma versión que Voicemeeter; reinstálalo";
        default: return {};
    }
}

namespace {

// For example, -3 while reading Strip[0].Gain gives "Voicemeeter no dio Strip[0].Gain: no conoce
// ese parámetro (código -3)".
lib::Falla<std::string> fallo(std::string_view que, std::int32_t codigo) {
    if (codigo == -2) return lib::falla(std::string(NO_ABIERTO));
    return lib::falla(std::string(que) + motivo(codigo) + " (código " + std::to_string(codigo) + ")");
}

}  // namespace

// The first poll is immediate and the pauses fall between polls, so 100 polls wait at most 99
// times 20 ms, about 2 seconds. A negative status ends the wait at once. Either failure leaves
// asentado false, so the next call polls again.
lib::Resultado<void> asentar(DllVoicemeeter& dll) {
    if (dll.asentado) return {};
    for (int i = 0; i < kSondeosAsentar; ++i) {
        if (i > 0) plataforma::reloj().dormir(std::chrono::milliseconds(20));
        const std::int32_t r = dll.sucio();
        if (r < 0) return fallo("Voicemeeter no dio sus valores", r);
        if (r > 0) {
            dll.asentado = true;
            return {};
        }
    }
    return lib::falla(std::string(SIN_VALORES));
}

// A NUL inside the name is refused because the library would see the name cut short there and
// answer for another parameter. The dirty check runs just before the read and its answer is
// dropped; the status of the read itself decides the outcome.
lib::Resultado<float> leer(const DllVoicemeeter& dll, std::string_view parametro) {
    if (parametro.find('\0') != std::string_view::npos) return lib::falla("parámetro inválido");
    const std::string nombre(parametro);
    (void)dll.sucio();
    float valor = 0.0f;
    const std::int32_t r = dll.leer(nombre.c_str(), &valor);
    if (r != 0) return fallo("Voicemeeter no dio " + nombre, r);
    return valor;
}

lib::Resultado<void> escribir(const DllVoicemeeter& dll, std::string_view parametro, float valor) {
    if (parametro.find('\0') != std::string_view::npos) return lib::falla("parámetro inválido");
    const std::string nombre(parametro);
    const std::int32_t r = dll.escribir(nombre.c_str(), valor);
    if (r != 0) return fallo("Voicemeeter no aceptó " + nombre, r);
    // A negative answer (VoiceMeeter gone) ends the wait too: the read-back
    // tells what happened.
    for (int i = 0; i < 25; ++i) {
        // Sleeping before each poll makes an accepted write take from 20 to 500 ms. Running out of
        // polls still counts as success, so callers learn the real value only by reading it back,
        // as aplicar and deshacer do.
        plataforma::reloj().dormir(std::chrono::milliseconds(20));
        if (dll.sucio() != 0) break;
    }
    return {};
}

}  // namespace estudio::voicemeeter_dll
