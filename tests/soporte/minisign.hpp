/*
 * Makes a fresh Ed25519 key pair for each object and writes its public key and its signatures in
 * minisign's text layout, with the whole text in Base64 once more. The public key and the
 * signatures carry the same key id, by which a verifier pairs them. The private key stays in
 * memory and goes with the object.
 */
#pragma once
// Minisign keys and signatures made by the tests themselves (Ed25519 through
// OpenSSL), to stand in for the maker's update-signing key.

#include <openssl/evp.h>

#include <QByteArray>

#include <array>
#include <memory>
#include <string>

namespace prueba {

class FirmaMinisign {
public:
    FirmaMinisign() : clave_(nullptr, EVP_PKEY_free) {
        EVP_PKEY* k = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &k);
        // From here the smart pointer owns the key and frees it.
        clave_.reset(k);
        static unsigned char siguiente = 1;
        // The first object's id is eight bytes of 1, the second's eight of 2, so keys made in one
        // run can be told apart by id.
        id_.fill(siguiente++);
    }

    // Base64 of the two-line public-key text, as the program carries it.
    std::string publica() const {
        std::array<unsigned char, 32> pk{};
        std::size_t largo = pk.size();
        EVP_PKEY_get_raw_public_key(clave_.get(), pk.data(), &largo);
        // 42 raw bytes: the two-letter algorithm tag, the 8-byte id and the 32-byte key.
        std::string bruta = "Ed" + std::string(id_.begin(), id_.end()) + std::string(pk.begin(), pk.end());
        std::string texto = "untrusted comment: minisign public key de prueba\n" + b64(bruta) + "\n";
        return b64(texto);
    }

    // Base64 of a whole signature file over `datos` ("Ed": the data itself,
    // "ED": its BLAKE2b-512 digest).
    std::string firmar(const std::string& datos, bool con_resumen = true,
                       const std::string& comentario = "timestamp:1 file:paquete") const {
        std::string mensaje = datos;
        if (con_resumen) {
            unsigned char r[64];
            unsigned int n = 0;
            EVP_Digest(datos.data(), datos.size(), r, &n, EVP_blake2b512(), nullptr);
            mensaje.assign(reinterpret_cast<char*>(r), n);
        }
        const std::string sello = firma(mensaje);
        const std::string bruta = std::string(con_resumen ? "ED" : "Ed") + std::string(id_.begin(), id_.end()) + sello;
        // The second signature covers the raw 64 bytes of the first followed by the trusted
        // comment, so a change to either breaks it.
        const std::string global = firma(sello + comentario);
        return b64("untrusted comment: firma de prueba\n" + b64(bruta) + "\ntrusted comment: " + comentario + "\n" +
                   b64(global) + "\n");
    }

    // Gives one line without breaks, which the line-based layout around it relies on.
    static std::string b64(const std::string& s) {
        return QByteArray::fromStdString(s).toBase64().toStdString();
    }

private:
    std::string firma(const std::string& mensaje) const {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // No digest is named because Ed25519 does its own hashing and takes the message whole, in
        // one call.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, clave_.get());
        // Holds the buffer's room on the way in and the signature's length on the way out; an
        // Ed25519 signature is 64 bytes.
        std::size_t largo = 64;
        std::string s(64, '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(s.data()), &largo,
                       reinterpret_cast<const unsigned char*>(mensaje.data()), mensaje.size());
        return s;
    }
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> clave_;
    std::array<unsigned char, 8> id_{};
};

}  // namespace prueba
