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

// Carries out registry operations through the Win32 calls and turns their results into the types
// of the shared interface. Every operation opens its key by path, works on it and closes it before
// returning, so no handle outlives a call. Names and text are UTF-8 on the caller's side and
// UTF-16 towards the system. Single reads and listings decode data through the same function,
// chosen by registry type. A failing status becomes an error value, except that a listing takes a
// failed enumeration call as its end.
ErrorRegistro error_os(LSTATUS codigo) {
    auto e = error_windows(static_cast<unsigned long>(codigo));
    return {e.codigo, std::move(e.texto)};
}

HKEY raiz_de(Raiz r) { return r == Raiz::UsuarioActual ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// The machine keys are read in the 64-bit view whatever the process is.
REGSAM vista(Raiz r) { return r == Raiz::Maquina ? KEY_WOW64_64KEY : 0; }

// Owns one open key and closes it on every return path. Use each object for a single abrir and
// don't copy it: a second abrir would overwrite the first handle unclosed, and a copy would close
// the same handle twice.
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

// Takes the length from the byte count, since stored text need not end in NUL. An odd last byte is
// dropped (7 bytes give 3 units) and all trailing NULs are cut, while inner ones stay: they
// separate the strings of a REG_MULTI_SZ.
std::string texto_de(const std::vector<BYTE>& datos) {
    const auto* w = reinterpret_cast<const wchar_t*>(datos.data());
    std::size_t n = datos.size() / sizeof(wchar_t);
    while (n > 0 && w[n - 1] == L'\0') --n;
    return a_utf8(std::wstring_view(w, n));
}

// A value's data as read, by its type (other types read as binary).
ValorRegistro valor_de(DWORD tipo, const std::vector<BYTE>& datos) {
    ValorRegistro v;
    switch (tipo) {
        case REG_SZ: v = ValorRegistro::sz(texto_de(datos)); break;
        case REG_EXPAND_SZ: v = ValorRegistro::expand_sz(texto_de(datos)); break;
        case REG_MULTI_SZ: {
            std::vector<std::string> textos;
            std::string todo = texto_de(datos);
            std::size_t inicio = 0;
            // Runs one step past the end so that the last string, whose NULs texto_de removed, is
            // also stored. For "a", NUL, "b" (size 3), i = 1 stores "a" and moves inicio to 2,
            // then i = 3 stores "b".
            for (std::size_t i = 0; i <= todo.size(); ++i)
                if (i == todo.size() || todo[i] == '\0') {
                    textos.push_back(todo.substr(inicio, i - inicio));
                    inicio = i + 1;
                }
            v = ValorRegistro::multi_sz(std::move(textos));
            break;
        }
        case REG_DWORD: {
            // Starting from zero and copying at most four bytes keeps data of the wrong length in
            // bounds: the two bytes 34 12 read as 0x1234, and extra bytes are ignored.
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

// Holds no state of its own. subclaves_con_valores is inherited, so it lists the subkeys and then
// opens each by its full path through valores.
class RegistroWindows final : public Registro {
public:
    lib::Resultado<ValorRegistro, ErrorRegistro> leer(Raiz raiz, std::string_view clave,
                                                      std::string_view nombre) override {
        Clave k;
        if (auto e = k.abrir(raiz, clave, KEY_READ); e != ERROR_SUCCESS) return lib::falla(error_os(e));
        auto wnombre = a_utf16(nombre);
        DWORD tipo = 0, tam = 0;
        // Without a buffer this call only reports the size, so success here still leads into the
        // loop that fetches the data.
        LSTATUS e = RegQueryValueExW(k.h(), wnombre.c_str(), nullptr, &tipo, nullptr, &tam);
        std::vector<BYTE> datos;
        // The value may grow between the two calls: ask again until it fits.
        while (e == ERROR_SUCCESS || e == ERROR_MORE_DATA) {
            // The spare unit keeps the buffer from being empty for a value of size 0; a null data
            // pointer would make the next call report the size again instead of reading.
            datos.resize(tam + sizeof(wchar_t));
            DWORD leido = static_cast<DWORD>(datos.size());
            e = RegQueryValueExW(k.h(), wnombre.c_str(), nullptr, &tipo, datos.data(), &leido);
            if (e == ERROR_SUCCESS) {
                // Cuts the spare room off, so that binary data keeps its exact length.
                datos.resize(leido);
                break;
            }
            tam = leido;
        }
        if (e != ERROR_SUCCESS) return lib::falla(error_os(e));

        return valor_de(tipo, datos);
    }

    lib::Resultado<void, ErrorRegistro> escribir(Raiz raiz, std::string_view clave, std::string_view nombre,
                                                 const ValorRegistro& valor) override {
        Clave k;
        if (auto e = k.abrir(raiz, clave, KEY_WRITE); e != ERROR_SUCCESS) return lib::falla(error_os(e));
        std::vector<BYTE> datos;
        DWORD tipo = REG_SZ;
        // The stored size has to include the terminator: "ab" becomes 3 units, 6 bytes. A
        // REG_MULTI_SZ needs one NUL to end its last string and another to end the list, so "a"
        // and "bc" take 6 units.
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
                // Keeps the low 32 bits only: 0x100000001 is stored as 1.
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
        // Opens the key if it exists and creates it otherwise, without telling the two apart. The
        // view must match the one abrir uses, or a machine key made here might not be found later.
        LSTATUS e = RegCreateKeyExW(raiz_de(raiz), a_utf16(clave).c_str(), 0, nullptr, 0, KEY_WRITE | vista(raiz),
                                    nullptr, &h, nullptr);
        if (e != ERROR_SUCCESS) return lib::falla(error_os(e));
        RegCloseKey(h);
        return {};
    }

    bool existe_clave(Raiz raiz, std::string_view clave) override {
        Clave k;
        // Any failure counts as absent, a denied access included.
        return k.abrir(raiz, clave, KEY_READ) == ERROR_SUCCESS;
    }

    lib::Resultado<std::vector<std::string>, ErrorRegistro> subclaves(Raiz raiz, std::string_view clave,
                                                                     std::size_t maximo) override {
        Clave k;
        if (auto e = k.abrir(raiz, clave, KEY_READ); e != ERROR_SUCCESS) return lib::falla(error_os(e));
        std::vector<std::string> nombres;
        // Names longer than a key name may be (255 units) end the listing, as
        // any failing call does.
        for (DWORD i = 0; nombres.size() < maximo; ++i) {
            wchar_t nombre[256];
            // Set anew on each turn, because the call takes the capacity with the NUL and replaces
            // it with the name's length without it.
            DWORD largo = 256;
            if (RegEnumKeyExW(k.h(), i, nombre, &largo, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            nombres.push_back(a_utf8(std::wstring_view(nombre, largo)));
        }
        return nombres;
    }

    lib::Resultado<std::vector<std::pair<std::string, ValorRegistro>>, ErrorRegistro> valores(
        Raiz raiz, std::string_view clave) override {
        Clave k;
        if (auto e = k.abrir(raiz, clave, KEY_READ); e != ERROR_SUCCESS) return lib::falla(error_os(e));
        std::vector<std::pair<std::string, ValorRegistro>> lista;
        std::vector<wchar_t> nombre(16384);  // the longest value name
        std::vector<BYTE> datos(1024);
        for (DWORD i = 0;;) {
            DWORD largo = static_cast<DWORD>(nombre.size());
            DWORD tam = static_cast<DWORD>(datos.size());
            DWORD tipo = 0;
            LSTATUS e = RegEnumValueW(k.h(), i, nombre.data(), &largo, nullptr, &tipo, datos.data(), &tam);
            if (e == ERROR_MORE_DATA) {
                // The data grew past the buffer: ask again for this index.
                datos.resize(std::max<std::size_t>(datos.size() * 2, tam + sizeof(wchar_t)));
                // i stays put, so the same value is read into the larger buffer. If 1024 bytes
                // were too few and 5000 are needed, the new size is 5002, the larger of that and
                // 2048.
                continue;
            }
            // The end of the values and a real error both stop here, and what was gathered so far
            // is returned as success.
            if (e != ERROR_SUCCESS) break;
            ++i;
            switch (tipo) {
                case REG_SZ: case REG_EXPAND_SZ: case REG_MULTI_SZ: case REG_DWORD: case REG_QWORD: case REG_BINARY:
                    // Only the first tam bytes belong to this value; the rest of the reused buffer
                    // may hold data of an earlier one.
                    lista.emplace_back(a_utf8(std::wstring_view(nombre.data(), largo)),
                                       valor_de(tipo, std::vector<BYTE>(datos.begin(), datos.begin() + tam)));
                    break;
                default: break;  // a type the program does not use
            }
        }
        return lista;
    }
};

}  // namespace

Registro& registro_del_sistema() {
    // Built on the first call and shared by all callers until the program ends.
    static RegistroWindows registro;
    return registro;
}

}  // namespace plataforma

#endif  // _WIN32
