#include "plataforma/caja_secreta.hpp"

#include "plataforma/datos.hpp"

#ifdef _WIN32

#include <windows.h>
#include <dpapi.h>

#include "plataforma/error_windows.hpp"

namespace plataforma {

std::filesystem::path ruta_clave_secretos() { return {}; }

lib::Resultado<std::string> proteger(std::string_view plano) {
    DATA_BLOB entrada{static_cast<DWORD>(plano.size()),
                      reinterpret_cast<BYTE*>(const_cast<char*>(plano.data()))};
    DATA_BLOB salida{};
    // CRYPTPROTECT_UI_FORBIDDEN: the back end never shows a prompt.
    if (!CryptProtectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &salida))
        return lib::falla(error_windows(GetLastError()).texto);
    std::string bytes(reinterpret_cast<const char*>(salida.pbData), salida.cbData);
    LocalFree(salida.pbData);
    return bytes;
}

lib::Resultado<std::string, FalloCaja> desproteger(std::string_view protegido) {
    DATA_BLOB entrada{static_cast<DWORD>(protegido.size()),
                      reinterpret_cast<BYTE*>(const_cast<char*>(protegido.data()))};
    DATA_BLOB salida{};
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &salida))
        return lib::falla(FalloCaja::Ajena);
    std::string bytes(reinterpret_cast<const char*>(salida.pbData), salida.cbData);
    // The system's copy of the secret does not linger in freed memory.
    SecureZeroMemory(salida.pbData, salida.cbData);
    LocalFree(salida.pbData);
    return bytes;
}

}  // namespace plataforma

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "lib/base/archivos.hpp"

namespace plataforma {

namespace {

constexpr std::size_t kLargoClave = 32;
constexpr std::size_t kLargoNonce = 12;
constexpr std::size_t kLargoEtiqueta = 16;

// Key bytes are wiped when they go out of scope.
struct Clave {
    unsigned char bytes[kLargoClave]{};
    ~Clave() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

lib::Resultado<void> escribir_todo(int fd, const unsigned char* datos, std::size_t n) {
    while (n > 0) {
        ssize_t hecho = ::write(fd, datos, n);
        if (hecho < 0) {
            if (errno == EINTR) continue;
            return lib::falla(lib::texto_error_os(errno));
        }
        datos += hecho;
        n -= static_cast<std::size_t>(hecho);
    }
    return {};
}

// Reads the key file: exactly 32 bytes, a regular file of this user that no
// one else can read. Anything else is not a key we made. It goes through the
// one reader of files, so a FIFO or a device planted in its place is refused
// at once instead of making every call wait for a writer.
enum class Lectura { Leida, Falta, Mala };
Lectura leer_clave(const std::filesystem::path& ruta, Clave& clave, std::string& error) {
    auto leido = lib::leer_archivo_propio(ruta, kLargoClave);
    if (!leido.ok()) {
        if (leido.error() == ENOENT) return Lectura::Falta;
        // Something that is not a key file of ours stands in its place.
        const int e = leido.error();
        const bool ajena = e == EFBIG || e == EINVAL || e == EACCES || e == ELOOP || e == EISDIR;
        error = ajena ? "La clave de secretos no es válida" : lib::texto_error_os(e);
        return Lectura::Mala;
    }
    std::string& bytes = *leido;
    const bool bien = bytes.size() == kLargoClave;
    if (bien) std::memcpy(clave.bytes, bytes.data(), kLargoClave);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (!bien) {
        error = "La clave de secretos no es válida";
        return Lectura::Mala;
    }
    return Lectura::Leida;
}

// Makes the key file once: the random key goes into a private temporary file
// (0600 from its creation) that is then hard-linked to the final name, which
// fails if the name exists. Two processes racing both end up with the one
// that won.
lib::Resultado<void> crear_clave(const std::filesystem::path& ruta) {
    if (auto carpeta = lib::crear_carpetas(ruta.parent_path()); !carpeta) return lib::falla(carpeta.error());
    Clave nueva;
    if (RAND_bytes(nueva.bytes, kLargoClave) != 1) return lib::falla("No hay azar del sistema para la clave");
    std::string plantilla = (ruta.parent_path() / ".clave-XXXXXX").string();
    int fd = ::mkostemp(plantilla.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return lib::falla(lib::texto_error_os(errno));
    auto escrito = escribir_todo(fd, nueva.bytes, kLargoClave);
    bool sincronizado = escrito && ::fsync(fd) == 0;
    int error_sync = errno;
    ::close(fd);
    if (!escrito || !sincronizado) {
        ::unlink(plantilla.c_str());
        return lib::falla(escrito ? lib::texto_error_os(error_sync) : escrito.error());
    }
    int enlace = ::link(plantilla.c_str(), ruta.c_str());
    int error_enlace = errno;
    ::unlink(plantilla.c_str());
    if (enlace != 0 && error_enlace != EEXIST) return lib::falla(lib::texto_error_os(error_enlace));
    return {};
}

}  // namespace

std::filesystem::path ruta_clave_secretos() { return ruta_datos("clave-secretos"); }

lib::Resultado<std::string> proteger_con_clave(std::string_view plano, const std::filesystem::path& ruta) {
    Clave clave;
    std::string error;
    auto lectura = leer_clave(ruta, clave, error);
    if (lectura == Lectura::Falta) {
        if (auto hecho = crear_clave(ruta); !hecho) return lib::falla(hecho.error());
        lectura = leer_clave(ruta, clave, error);
    }
    if (lectura != Lectura::Leida) return lib::falla(error.empty() ? "No se pudo leer la clave de secretos" : error);

    std::string salida(kLargoNonce + plano.size() + kLargoEtiqueta, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(salida.data());
    if (RAND_bytes(nonce, kLargoNonce) != 1) return lib::falla("No hay azar del sistema para cifrar");
    Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    int fin = 0;
    auto* cifrado = nonce + kLargoNonce;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, clave.bytes, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cifrado, &n, reinterpret_cast<const unsigned char*>(plano.data()),
                          static_cast<int>(plano.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cifrado + n, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kLargoEtiqueta, cifrado + plano.size()) != 1)
        return lib::falla("El cifrado falló");
    return salida;
}

lib::Resultado<std::string, FalloCaja> desproteger_con_clave(std::string_view protegido,
                                                             const std::filesystem::path& ruta) {
    if (protegido.size() < kLargoNonce + kLargoEtiqueta) return lib::falla(FalloCaja::Ajena);
    Clave clave;
    std::string error;
    if (leer_clave(ruta, clave, error) != Lectura::Leida) return lib::falla(FalloCaja::Ajena);

    auto* datos = reinterpret_cast<const unsigned char*>(protegido.data());
    std::size_t largo = protegido.size() - kLargoNonce - kLargoEtiqueta;
    std::string plano(largo, '\0');
    unsigned char etiqueta[kLargoEtiqueta];
    std::copy(datos + kLargoNonce + largo, datos + protegido.size(), etiqueta);
    Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    int fin = 0;
    bool bien = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, clave.bytes, datos) == 1 &&
                EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plano.data()), &n,
                                  datos + kLargoNonce, static_cast<int>(largo)) == 1 &&
                EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kLargoEtiqueta, etiqueta) == 1 &&
                EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plano.data()) + n, &fin) == 1;
    if (!bien) {
        OPENSSL_cleanse(plano.data(), plano.size());
        return lib::falla(FalloCaja::Ajena);
    }
    return plano;
}

lib::Resultado<std::string> proteger(std::string_view plano) {
    // The data folder is checked (the user's own, 0700) before a key goes in.
    auto ruta = preparar_datos("clave-secretos");
    if (!ruta) return lib::falla(ruta.error());
    return proteger_con_clave(plano, *ruta);
}

lib::Resultado<std::string, FalloCaja> desproteger(std::string_view protegido) {
    return desproteger_con_clave(protegido, ruta_clave_secretos());
}

}  // namespace plataforma

#endif
