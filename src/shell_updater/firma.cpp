/*
 * Reads Minisign public keys and signatures and checks them with OpenSSL's Ed25519. Both inputs go
 * through texto_minisign, lineas and base64 before fixed offsets are used on the bytes. leer_firma
 * does the part shared by the two public checks: layout, key id and the global signature over the
 * trusted comment. comentario_confiable stops there, needing no package; verificar_firma goes on
 * to the package itself. version_firmada only parses, so its argument has to come from one of
 * those two.
 */
#include "shell_updater/firma.hpp"

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <vector>

namespace shell_updater {

namespace {

// Strict decoding: one character outside the Base64 alphabet makes the whole text fail.
std::optional<std::string> base64(std::string_view texto) {
    auto r = QByteArray::fromBase64Encoding(QByteArray(texto.data(), static_cast<qsizetype>(texto.size())),
                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return r.decoded.toStdString();
}

// Empty lines and a trailing \r are dropped, so "a\r\n\nb" gives "a" and "b". The views point into
// texto, which has to outlive them.
std::vector<std::string_view> lineas(std::string_view texto) {
    std::vector<std::string_view> salida;
    std::size_t i = 0;
    while (i <= texto.size()) {
        std::size_t j = texto.find('\n', i);
        if (j == std::string_view::npos) j = texto.size();
        std::string_view l = texto.substr(i, j - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (!l.empty()) salida.push_back(l);
        i = j + 1;
    }
    return salida;
}

// The text itself when it already looks like a Minisign file; else its
// Base64 decoding.
std::optional<std::string> texto_minisign(std::string_view texto) {
    if (texto.starts_with("untrusted comment:")) return std::string(texto);
    // Wrapped Base64 is joined first, since base64 rejects line breaks and spaces.
    std::string limpio;
    for (char c : texto)
        if (c != '\n' && c != '\r' && c != ' ') limpio += c;
    return base64(limpio);
}

bool ed25519(const std::array<std::uint8_t, 32>& clave, std::string_view mensaje, std::string_view firma) {
    if (firma.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, clave.data(), clave.size()), EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest is null because Ed25519 does its own hashing; OpenSSL verifies it only in this
    // one-shot form.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(firma.data()), firma.size(),
                            reinterpret_cast<const unsigned char*>(mensaje.data()), mensaje.size()) == 1;
}

std::optional<std::string> blake2b512(std::string_view datos) {
    unsigned char salida[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_Digest(datos.data(), datos.size(), salida, &largo, EVP_blake2b512(), nullptr) != 1 || largo != 64)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(salida), largo);
}

}  // namespace

lib::Resultado<ClavePublica> leer_clave_publica(std::string_view texto) {
    auto minisign = texto_minisign(texto);
    if (!minisign) return lib::falla(kClaveIlegible);
    auto ls = lineas(*minisign);
    if (ls.size() != 2 || !ls[0].starts_with("untrusted comment:")) return lib::falla(kClaveIlegible);
    auto bruta = base64(ls[1]);
    // 42 bytes: 2 of algorithm, 8 of key id, 32 of key, hence the offsets 2 and 10 below.
    if (!bruta || bruta->size() != 42 || bruta->substr(0, 2) != "Ed") return lib::falla(kClaveIlegible);
    ClavePublica c;
    std::copy(bruta->begin() + 2, bruta->begin() + 10, c.id.begin());
    std::copy(bruta->begin() + 10, bruta->end(), c.clave.begin());
    return c;
}

namespace {

struct FirmaLeida {
    std::string algoritmo;  // "Ed" or "ED"
    std::string sello;      // the signature of the package (64 bytes)
    std::string comentario;
    std::string global;     // over sello + comentario (64 bytes)
};

lib::Resultado<FirmaLeida> leer_firma(const ClavePublica& clave, std::string_view firma) {
    auto minisign = texto_minisign(firma);
    if (!minisign) return lib::falla(kFirmaIlegible);
    auto ls = lineas(*minisign);
    constexpr std::string_view kConfiable = "trusted comment: ";
    if (ls.size() != 4 || !ls[0].starts_with("untrusted comment:") || !ls[2].starts_with(kConfiable))
        return lib::falla(kFirmaIlegible);
    auto bruta = base64(ls[1]);
    auto global = base64(ls[3]);
    // 74 bytes: 2 of algorithm, 8 of key id from offset 2, 64 of signature from offset 10.
    if (!bruta || bruta->size() != 74 || !global || global->size() != 64) return lib::falla(kFirmaIlegible);
    FirmaLeida f;
    f.algoritmo = bruta->substr(0, 2);
    if (f.algoritmo != "Ed" && f.algoritmo != "ED") return lib::falla(kFirmaIlegible);
    // Another key's id counts as an invalid signature, not an unreadable one, and spares the
    // Ed25519 check.
    if (!std::equal(clave.id.begin(), clave.id.end(), reinterpret_cast<const std::uint8_t*>(bruta->data() + 2)))
        return lib::falla(kFirmaInvalida);
    f.sello = bruta->substr(10, 64);
    f.comentario = std::string(ls[2].substr(kConfiable.size()));
    f.global = std::move(*global);
    // The global signature covers the package's signature and the trusted
    // comment.
    if (!ed25519(clave.clave, f.sello + f.comentario, f.global)) return lib::falla(kFirmaInvalida);
    return f;
}

}  // namespace

lib::Resultado<std::string> comentario_confiable(const ClavePublica& clave, std::string_view firma) {
    auto f = leer_firma(clave, firma);
    if (!f) return lib::falla(f.error());
    return std::move(f->comentario);
}

lib::Resultado<std::string> verificar_firma(const ClavePublica& clave, std::string_view datos, std::string_view firma) {
    auto f = leer_firma(clave, firma);
    if (!f) return lib::falla(f.error());
    std::string mensaje;
    // "ED" signs the 64-byte BLAKE2b digest of the package, "Ed" the package bytes themselves.
    if (f->algoritmo == "ED") {
        auto resumen = blake2b512(datos);
        if (!resumen) return lib::falla(kFirmaInvalida);
        mensaje = std::move(*resumen);
    } else {
        mensaje = std::string(datos);
    }
    // The global signature says nothing about these bytes; this check ties the package to the seal
    // and so to the comment.
    if (!ed25519(clave.clave, mensaje, f->sello)) return lib::falla(kFirmaInvalida);
    return std::move(f->comentario);
}

// Fields are split at spaces and tabs: "timestamp:5 version:1.5.0" gives "1.5.0". No version field
// gives none; an empty one gives an empty string, which the caller still has to parse.
std::optional<std::string> version_firmada(std::string_view comentario) {
    constexpr std::string_view kCampo = "version:";
    std::optional<std::string> version;
    std::size_t i = 0;
    while (i < comentario.size()) {
        while (i < comentario.size() && (comentario[i] == ' ' || comentario[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < comentario.size() && comentario[j] != ' ' && comentario[j] != '\t') ++j;
        const std::string_view campo = comentario.substr(i, j - i);
        if (campo.starts_with(kCampo)) {
            // A second version field makes the comment ambiguous, so none is returned rather than
            // the first or the last.
            if (version) return std::nullopt;
            version = std::string(campo.substr(kCampo.size()));
        }
        i = j;
    }
    return version;
}

}  // namespace shell_updater
