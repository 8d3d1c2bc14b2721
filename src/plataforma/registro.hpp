#pragma once
// The registry, as the program uses it: typed values under keys of the current
// user (HKCU) and of the machine (HKLM).
//
// On Windows this is the real registry. Elsewhere it is a per-user store file
// of our own (`registro.json` in the roaming configuration folder, readable by
// the user alone), so that the features built on the registry (start with the
// system, the UI language, the device fingerprint) work and are tested the same
// way. The store keeps the keys that every Windows user has (the Run key,
// `Control Panel\International`, `SOFTWARE\Microsoft\Cryptography`); others
// exist once `crear_clave` made them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/base/resultado.hpp"

namespace plataforma {

enum class Raiz { UsuarioActual, Maquina };  // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE

enum class TipoValor { Texto, TextoExpandible, TextoMultiple, Dword, Qword, Binario };

// REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY.
std::string_view nombre_tipo(TipoValor tipo);
std::optional<TipoValor> tipo_por_nombre(std::string_view nombre);

struct ValorRegistro {
    TipoValor tipo = TipoValor::Texto;
    std::string texto;                // Texto, TextoExpandible: UTF-8, without terminating NULs
    std::vector<std::string> textos;  // TextoMultiple
    std::uint64_t numero = 0;         // Dword, Qword
    std::string bytes;                // Binario

    static ValorRegistro sz(std::string texto);
    static ValorRegistro expand_sz(std::string texto);
    static ValorRegistro multi_sz(std::vector<std::string> textos);
    static ValorRegistro dword(std::uint32_t n);
    static ValorRegistro qword(std::uint64_t n);
    static ValorRegistro binario(std::string bytes);

    bool es_texto() const;
    // A text-type value as one text, the way its data reads: the strings of a
    // REG_MULTI_SZ joined by NUL. Nothing for the other types.
    std::optional<std::string> como_texto() const;

    bool operator==(const ValorRegistro&) const = default;
};

// The system's error: its code and "<message> (os error <code>)".
struct ErrorRegistro {
    int codigo = 0;
    std::string texto;
    bool no_encontrado() const;  // key or value missing
};

class Registro {
public:
    virtual ~Registro() = default;
    // One value. A missing key or value is an error for which no_encontrado() holds.
    virtual lib::Resultado<ValorRegistro, ErrorRegistro> leer(Raiz raiz, std::string_view clave,
                                                              std::string_view nombre) = 0;
    // Sets a value under an existing key (the key is opened, never created),
    // replacing any value of that name.
    virtual lib::Resultado<void, ErrorRegistro> escribir(Raiz raiz, std::string_view clave, std::string_view nombre,
                                                         const ValorRegistro& valor) = 0;
    // Deletes a value; a missing value is an error (not found).
    virtual lib::Resultado<void, ErrorRegistro> borrar(Raiz raiz, std::string_view clave,
                                                       std::string_view nombre) = 0;
    // Creates a key and its missing parents; an existing key is fine.
    virtual lib::Resultado<void, ErrorRegistro> crear_clave(Raiz raiz, std::string_view clave) = 0;
    // The key opens for reading (a key without values included).
    virtual bool existe_clave(Raiz raiz, std::string_view clave) = 0;
    // The names of a key's subkeys, in the system's order, at most `maximo`
    // (Windows: RegEnumKeyExW from index 0 until a call fails). A key that
    // does not open is an error (not found).
    virtual lib::Resultado<std::vector<std::string>, ErrorRegistro> subclaves(Raiz raiz, std::string_view clave,
                                                                             std::size_t maximo) {
        (void)raiz, (void)clave, (void)maximo;
        return lib::falla(ErrorRegistro{2, "no encontrado"});
    }
    // A key's values with their names, in the system's order (Windows:
    // RegEnumValueW). Values of a type outside ValorRegistro are left out.
    virtual lib::Resultado<std::vector<std::pair<std::string, ValorRegistro>>, ErrorRegistro> valores(
        Raiz raiz, std::string_view clave) {
        (void)raiz, (void)clave;
        return lib::falla(ErrorRegistro{2, "no encontrado"});
    }
    // Every subkey of a key with its values, in the order of subclaves, at
    // most `maximo`: one pass for a caller that reads them all (the list of
    // installed programs reads thousands of uninstall entries). By default
    // subclaves, then valores of each; a subkey whose values cannot be read
    // is left out.
    using Valores = std::vector<std::pair<std::string, ValorRegistro>>;
    virtual lib::Resultado<std::vector<std::pair<std::string, Valores>>, ErrorRegistro> subclaves_con_valores(
        Raiz raiz, std::string_view clave, std::size_t maximo) {
        auto nombres = subclaves(raiz, clave, maximo);
        if (!nombres) return lib::falla(nombres.error());
        std::vector<std::pair<std::string, Valores>> lista;
        for (auto& n : *nombres) {
            auto v = valores(raiz, std::string(clave) + "\\" + n);
            if (v) lista.emplace_back(std::move(n), std::move(*v));
        }
        return lista;
    }
};

// The store file. Names of keys and values compare without regard to ASCII
// letter case, as the registry's do. Every change rewrites the file whole,
// through a temporary file, in a folder readable by the user alone. A store
// that is not readable JSON reads as empty; the first change sets it aside as
// `registro-danado.json` and starts a fresh one instead of losing it silently.
class RegistroEnArchivo final : public Registro {
public:
    explicit RegistroEnArchivo(std::filesystem::path ruta);

    lib::Resultado<ValorRegistro, ErrorRegistro> leer(Raiz raiz, std::string_view clave,
                                                      std::string_view nombre) override;
    lib::Resultado<void, ErrorRegistro> escribir(Raiz raiz, std::string_view clave, std::string_view nombre,
                                                 const ValorRegistro& valor) override;
    lib::Resultado<void, ErrorRegistro> borrar(Raiz raiz, std::string_view clave, std::string_view nombre) override;
    lib::Resultado<void, ErrorRegistro> crear_clave(Raiz raiz, std::string_view clave) override;
    bool existe_clave(Raiz raiz, std::string_view clave) override;
    // Subkeys in the store's order (names sorted as stored); a key with
    // subkeys exists even when only its subkeys were made.
    lib::Resultado<std::vector<std::string>, ErrorRegistro> subclaves(Raiz raiz, std::string_view clave,
                                                                     std::size_t maximo) override;
    lib::Resultado<std::vector<std::pair<std::string, ValorRegistro>>, ErrorRegistro> valores(
        Raiz raiz, std::string_view clave) override;
    // The whole store is read once, not once per subkey.
    lib::Resultado<std::vector<std::pair<std::string, Valores>>, ErrorRegistro> subclaves_con_valores(
        Raiz raiz, std::string_view clave, std::size_t maximo) override;

    const std::filesystem::path& ruta() const { return ruta_; }

private:
    std::filesystem::path ruta_;
};

// Where the store file lives: <roaming configuration folder>/com.david.desktop/registro.json.
lib::Resultado<std::filesystem::path> ruta_almacen_registro();

// The registry of this system: the real one on Windows, the store file
// elsewhere (looked up again on every call, so the environment decides):
// <Windows root>/registro.json when a Windows root is set (windows_raiz.hpp),
// else the one of ruta_almacen_registro.
Registro& registro_del_sistema();

// Well-known keys.
inline constexpr std::string_view kClaveRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kClaveInternacional = "Control Panel\\International";
inline constexpr std::string_view kClaveCriptografia = "SOFTWARE\\Microsoft\\Cryptography";

}  // namespace plataforma
