// The real registry on Windows, behind the same interface as the store file.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plataforma/error_windows.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/utf16.hpp"

namespace plataforma {
namespace {

ErrorRegistro error_os(LSTATUS codigo) {
    auto e = error_windows(static_cast<unsigned long>(codigo));
    return {e.codigo, std::move(e.texto)};
}

HKEY raiz_de(Raiz r) { return r == Raiz::UsuarioActual ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// The machine keys are read in the 64-bit view whatever the process is.
REGSAM vista(Raiz r) { return r == Raiz::Maquina ? KEY_WOW64_64KEY : 0; }

class Clave {
public:
    ~Clave() {
        if (h_) RegCloseKey(h_);
    }
    LSTATUS abrir(Raiz raiz, std::string_view clave, REGSAM acceso) {
        return RegOpenKeyExW(raiz_de(raiz), a_utf16(clave).c_str(), 0, acceso | vista(raiz), &h_);
    }
    HKEY h() const { return h_; }

private:
    HKEY h_ = nullptr;
};

std::string texto_de(const std::vector<BYTE>& datos) {
    const auto* w = reinterpret_cast<const wchar_t*>(datos.data());
    std::size_t n = datos.size() / sizeof(wchar_t);
    while (n > 0 && w[n - 1] == L'\0') --n;
    return a_utf8(std::wstring_view(w, n));
}

class RegistroWindows final : public Registro {
public:
    lib::Resultado<ValorRegistro, ErrorRegistro> leer(Raiz raiz, std::string_view clave,
                                                      std::string_view nombre) override {
        Clave k;
        if (auto e = k.abrir(raiz, clave, KEY_READ); e != ERROR_SUCCESS) return lib::falla(error_os(e));
        auto wnombre = a_utf16(nombre);
        DWORD tipo = 0, tam = 0;
        LSTATUS e = RegQueryValueExW(k.h(), wnombre.c_str(), nullptr, &tipo, nullptr, &tam);
        std::vector<BYTE> datos;
        // The value may grow between the two calls: ask again until it fits.
        while (e == ERROR_SUCCESS || e == ERROR_MORE_DATA) {
            datos.resize(tam + sizeof(wchar_t));
            DWORD leido = static_cast<DWORD>(datos.size());
            e = RegQueryValueExW(k.h(), wnombre.c_str(), nullptr, &tipo, datos.data(), &leido);
            if (e == ERROR_SUCCESS) {
                datos.resize(leido);
                break;
            }
            tam = leido;
        }
        if (e != ERROR_SUCCESS) return lib::falla(error_os(e));

        ValorRegistro v;
        switch (tipo) {
            case REG_SZ: v = ValorRegistro::sz(texto_de(datos)); break;
            case REG_EXPAND_SZ: v = ValorRegistro::expand_sz(texto_de(datos)); break;
            case REG_MULTI_SZ: {
                std::vector<std::string> textos;
                std::string todo = texto_de(datos);
                std::size_t inicio = 0;
                for (std::size_t i = 0; i <= todo.size(); ++i)
                    if (i == todo.size() || todo[i] == '\0') {
                        textos.push_back(todo.substr(inicio, i - inicio));
                        inicio = i + 1;
                    }
                v = ValorRegistro::multi_sz(std::move(textos));
                break;
            }
            case REG_DWORD: {
                DWORD n = 0;
                std::memcpy(&n, datos.data(), std::min<std::size_t>(datos.size(), sizeof n));
                v = ValorRegistro::dword(n);
                break;
            }
            case REG_QWORD: {
                std::uint64_t n = 0;
                std::memcpy(&n, datos.data(), std::min<std::size_t>(datos.size(), sizeof n));
                v = ValorRegistro::qword(n);
                break;
            }
            default: v = ValorRegistro::binario(std::string(datos.begin(), datos.end())); break;
        }
        return v;
    }

    lib::Resultado<void, ErrorRegistro> escribir(Raiz raiz, std::string_view clave, std::string_view nombre,
                                                 const ValorRegistro& valor) override {
        Clave k;
        if (auto e = k.abrir(raiz, clave, KEY_WRITE); e != ERROR_SUCCESS) return lib::falla(error_os(e));
        std::vector<BYTE> datos;
        DWORD tipo = REG_SZ;
        auto texto_utf16 = [&](std::string_view s, bool doble_nul) {
            auto w = a_utf16(s);
            w.push_back(L'\0');
            if (doble_nul) w.push_back(L'\0');
            const auto* b = reinterpret_cast<const BYTE*>(w.data());
            datos.assign(b, b + w.size() * sizeof(wchar_t));
        };
        switch (valor.tipo) {
            case TipoValor::Texto: texto_utf16(valor.texto, false); break;
            case TipoValor::TextoExpandible: tipo = REG_EXPAND_SZ; texto_utf16(valor.texto, false); break;
            case TipoValor::TextoMultiple: tipo = REG_MULTI_SZ; texto_utf16(*valor.como_texto(), true); break;
            case TipoValor::Dword: {
                tipo = REG_DWORD;
                DWORD n = static_cast<DWORD>(valor.numero);
                datos.assign(reinterpret_cast<BYTE*>(&n), reinterpret_cast<BYTE*>(&n) + sizeof n);
                break;
            }
            case TipoValor::Qword: {
                tipo = REG_QWORD;
                std::uint64_t n = valor.numero;
                datos.assign(reinterpret_cast<BYTE*>(&n), reinterpret_cast<BYTE*>(&n) + sizeof n);
                break;
            }
            case TipoValor::Binario:
                tipo = REG_BINARY;
                datos.assign(valor.bytes.begin(), valor.bytes.end());
                break;
        }
        LSTATUS e = RegSetValueExW(k.h(), a_utf16(nombre).c_str(), 0, tipo, datos.data(),
                                   static_cast<DWORD>(datos.size()));
        if (e != ERROR_SUCCESS) return lib::falla(error_os(e));
        return {};
    }

    lib::Resultado<void, ErrorRegistro> borrar(Raiz raiz, std::string_view clave, std::string_view nombre) override {
        Clave k;
        if (auto e = k.abrir(raiz, clave, KEY_WRITE); e != ERROR_SUCCESS) return lib::falla(error_os(e));
        if (auto e = RegDeleteValueW(k.h(), a_utf16(nombre).c_str()); e != ERROR_SUCCESS)
            return lib::falla(error_os(e));
        return {};
    }

    lib::Resultado<void, ErrorRegistro> crear_clave(Raiz raiz, std::string_view clave) override {
        HKEY h = nullptr;
        LSTATUS e = RegCreateKeyExW(raiz_de(raiz), a_utf16(clave).c_str(), 0, nullptr, 0, KEY_WRITE | vista(raiz),
                                    nullptr, &h, nullptr);
        if (e != ERROR_SUCCESS) return lib::falla(error_os(e));
        RegCloseKey(h);
        return {};
    }

    bool existe_clave(Raiz raiz, std::string_view clave) override {
        Clave k;
        return k.abrir(raiz, clave, KEY_READ) == ERROR_SUCCESS;
    }
};

}  // namespace

Registro& registro_del_sistema() {
    static RegistroWindows registro;
    return registro;
}

}  // namespace plataforma

#endif  // _WIN32
