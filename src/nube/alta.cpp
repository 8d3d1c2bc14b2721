/*
 * Gets the device a token from the cloud and reads it back on later runs. asegurar_alta takes the
 * lock, returns at once when leer_token finds a stored token, and otherwise fetches a challenge,
 * answers it, gathers the machine fingerprints, posts both and writes the protected token to
 * beta.json. Solving and identifying go through the pool wrappers, so the coroutine is suspended
 * rather than blocking its thread meanwhile. token_valido judges tokens from the server and from
 * disk alike, so a change to the format affects both.
 */
#include "nube/alta.hpp"

#include <QCoroFuture>
#include <QString>

#include <openssl/evp.h>

#include <exception>
#include <utility>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/cerrojo.hpp"
#include "lib/base/utf8.hpp"
#include "lib/idioma.hpp"
#include "lib/pool.hpp"
#include "lib/redactor.hpp"
#include "lib/url_base_api.hpp"
#include "nube/http.hpp"
#include "nube/secreto.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/id_maquina.hpp"
#include "plataforma/id_placa.hpp"

namespace nube {

using nlohmann::json;

namespace {

// The local static is built once, on the first call, and every caller gets that same lock. A lock
// per call would exclude nobody.
lib::CerrojoAsync& cerrojo_alta() {
    static lib::CerrojoAsync cerrojo;
    return cerrojo;
}

// salida is a reference to an array of exactly 32 bytes, the size of a SHA-256 digest, so a buffer
// of another size does not compile.
void sha256(std::string_view texto, unsigned char (&salida)[32]) {
    unsigned int largo = 0;
    EVP_Digest(texto.data(), texto.size(), salida, &largo, EVP_sha256(), nullptr);
}

// Rejects text shorter than 32 characters, the hex digits of a UUID without hyphens, and text made
// only of '-', '0', 'F' and 'f'. An all-zero or all-F UUID gives false; one other character, such
// as a '3', is enough for true.
bool placa_util(std::string_view texto) {
    if (texto.size() < 32) return false;
    return texto.find_first_not_of("-0Ff") != std::string_view::npos;
}

}  // namespace

// The blocking pieces as plain functions: a task that fails gives nothing,
// never an exception across the pool. (Plain functions rather than capturing
// lambdas: GCC 12 mishandles a lambda's captures made inside a coroutine.)
std::optional<std::string> resolver_en_pool(std::string reto, int dificultad) {
    try {
        return resolver_reto(reto, dificultad);
    } catch (...) {
        // Having no proof ends the sign-up: asegurar_alta turns this into kAltaSinPrueba.
        return std::nullopt;
    }
}

json id_maquina_en_pool() {
    try {
        return id_maquina();
    } catch (...) {
        // Unlike a failed proof, this does not stop the sign-up: the request goes out with
        // "maquina" as null.
        return nullptr;
    }
}

std::filesystem::path ruta_beta() { return plataforma::ruta_datos("beta.json"); }

// Accepts exactly three parts joined by two dots: the prefix, 36 characters, and a last part that
// is not empty, 199 characters at most in total.
bool token_valido(std::string_view texto) {
    std::size_t p1 = texto.find('.');
    if (p1 == std::string_view::npos) return false;
    std::size_t p2 = texto.find('.', p1 + 1);
    if (p2 == std::string_view::npos || texto.find('.', p2 + 1) != std::string_view::npos) return false;
    if (texto.substr(0, p1) != kPrefijoToken) return false;
    // With the prefix "dv1" the first dot is at 3, so the second must be at 40: 40 - 3 - 1 = 36.
    if (p2 - p1 - 1 != 36) return false;
    if (texto.size() >= 200) return false;
    // With the second dot at 40, a text of 41 characters ends in the dot and fails; 42 is the
    // shortest that passes.
    if (p2 + 1 >= texto.size()) return false;
    // Only ASCII letters, digits, '-', '_' and '.' pass, so spaces and line breaks cannot reach
    // the Authorization header by way of a token.
    for (char c : texto) {
        const bool bien = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        if (!bien) return false;
    }
    return true;
}

// A missing file, a secret that does not open, bad JSON and a malformed token all give the same
// empty result, and asegurar_alta answers each of them with a new sign-up.
std::optional<std::string> leer_token() {
    // A token line is a few hundred bytes; anything far larger is not ours.
    auto archivo = lib::leer_archivo(ruta_beta(), 64u << 10);
    if (!archivo || !lib::utf8::valido(*archivo)) return std::nullopt;
    auto plano = leer_secreto(*archivo);
    if (!plano) return std::nullopt;
    auto valor = ::json::analizar(*plano);
    if (!valor || valor->tipo != ::json::Valor::Tipo::Objeto) return std::nullopt;
    // Points into valor, so it is good only while valor lives; the return below copies the text
    // out.
    const std::string* token = nullptr;
    for (const auto& m : valor->miembros) {
        if (m.clave != "token") continue;
        // A second "token" key, or one that is not text, rejects the whole file instead of
        // choosing between values.
        if (token || m.valor.tipo != ::json::Valor::Tipo::Texto) return std::nullopt;
        token = &m.valor.texto;
    }
    if (!token || !token_valido(*token)) return std::nullopt;
    lib::fijar_secreto("nube", *token);
    return *token;
}

// A result of 0 means there is no usable challenge: asegurar_alta then skips the proof.
int dificultad_de(const json& reto) {
    if (!reto.is_object()) return 0;
    auto bits = reto.find("bits");
    if (bits == reto.end()) return 0;
    // The cap is applied in 64 bits, before narrowing to int. For 4294967297 it gives 28, where
    // narrowing first would leave 1.
    if (bits->is_number_unsigned()) return static_cast<int>(std::min<std::uint64_t>(bits->get<std::uint64_t>(),
                                                                                     kDificultadMaxima));
    return 0;  // negative, fractional or not a number
}

// Whole zero bytes add 8 each and the first other byte adds its own leading zeros. For 00 1F the
// count is 8 + 3 = 11, as 1F is 00011111 in binary.
int bits_a_cero(const unsigned char* digest, std::size_t largo) {
    int ceros = 0;
    for (std::size_t i = 0; i < largo; ++i) {
        if (digest[i] == 0) {
            ceros += 8;
            continue;
        }
        for (int b = 7; b >= 0 && !(digest[i] & (1u << b)); --b) ++ceros;
        // Zeros after the first set bit do not count, so the later bytes are not looked at.
        break;
    }
    return ceros;
}

// Counts up from 0 with no limit other than finding a match, so it belongs on the pool. Each extra
// bit doubles the expected tries; at the cap of 28 that is about 268 million hashes.
std::string resolver_reto(const std::string& reto, int dificultad) {
    std::string texto = reto + ":";
    const std::size_t base = texto.size();
    unsigned char digest[32];
    for (std::uint64_t n = 0;; ++n) {
        // Cuts back to "<reto>:" so that only the number changes and the buffer is reused from one
        // try to the next.
        texto.resize(base);
        texto += std::to_string(n);
        sha256(texto, digest);
        if (bits_a_cero(digest, sizeof digest) >= dificultad) return std::to_string(n);
    }
}

// The label, the trimming and the lowercase hex all shape the result: changing one of them gives
// the same machine a different fingerprint.
std::string huella_maquina(std::string_view identificador) {
    std::string texto(kEtiquetaHuella);
    texto += lib::utf8::recortar(identificador);
    unsigned char digest[32];
    sha256(texto, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string salida;
    for (unsigned char b : digest) {
        // High half first, so the byte 0xAF becomes "af".
        salida += kHex[b >> 4];
        salida += kHex[b & 15];
    }
    return salida;
}

// Both keys are present in the result even when an identifier is absent or rejected; its value is
// then null.
json maquina_de(const std::optional<std::string>& guid, const std::optional<std::string>& placa) {
    json maquina = {{"guid", nullptr}, {"placa", nullptr}};
    // The length is measured after trimming: 15 characters are too few, 16 are enough.
    // huella_maquina trims for itself, so the raw text can be passed on.
    if (guid && lib::utf8::recortar(*guid).size() > 15) maquina["guid"] = huella_maquina(*guid);
    if (placa) {
        auto recortada = lib::utf8::recortar(*placa);
        if (placa_util(recortada)) maquina["placa"] = huella_maquina(recortada);
    }
    return maquina;
}

json id_maquina() {
    std::optional<std::string> guid = plataforma::leer_machine_guid(plataforma::registro_del_sistema());
    std::optional<std::string> placa = plataforma::leer_uuid_placa();
    // Output as UTF-8 with bad sequences replaced, like any text read from a program.
    if (placa) *placa = QString::fromUtf8(placa->data(), static_cast<qsizetype>(placa->size())).toStdString();
    return maquina_de(guid, placa);
}

QCoro::Task<lib::Resultado<void>> asegurar_alta() {
    auto base = lib::url_base_api();
    // Having no base counts as done here, so a caller that needs the cloud must check the base
    // itself, as peticion does.
    if (!base) co_return lib::Nada{};
    // Held across every co_await below until the coroutine ends. A second caller waits here and
    // then finds the token the first one stored.
    auto guardia = co_await cerrojo_alta().tomar();
    // This check must come after taking the lock: done before it, two callers could both find
    // nothing and both sign up.
    if (leer_token()) co_return lib::Nada{};

    auto cliente = cliente_http();
    if (!cliente) co_return lib::falla(cliente.error());
    // Arguments of awaited calls are named first: GCC 12 mishandles
    // temporaries inside a co_await expression.
    QNetworkRequest pedido_reto = nueva_peticion(*base + "/api/beta/reto");
    auto reto = co_await enviar(**cliente, std::move(pedido_reto), std::nullopt);
    if (!reto) co_return lib::falla(kSinConexionAlta);

    // These stay null when the answer has no text "reto" or no usable "bits"; the sign-up is then
    // posted without a proof.
    json reto_texto = nullptr;
    json nonce = nullptr;
    const int dificultad = dificultad_de(reto->valor);
    auto miembro = reto->valor.is_object() ? reto->valor.find("reto") : reto->valor.end();
    if (reto->valor.is_object() && miembro != reto->valor.end() && miembro->is_string() && dificultad > 0) {
        std::string texto = miembro->get<std::string>();
        auto prueba = co_await lib::en_pool(&resolver_en_pool, texto, dificultad);
        if (!prueba) co_return lib::falla(kAltaSinPrueba);
        reto_texto = texto;
        nonce = *prueba;
    }
    json maquina = co_await lib::en_pool(&id_maquina_en_pool);

    // Members in the order the cloud reads them (nlohmann keeps them sorted,
    // which is this order too).
    const json cuerpo = {{"app_version", DAVID_VERSION},
                         {"lang", std::string(lib::codigo_idioma(lib::idioma_ingles()))},
                         {"maquina", maquina},
                         {"nonce", nonce},
                         {"reto", reto_texto}};
    QNetworkRequest pedido_alta = nueva_peticion(*base + "/api/beta/alta");
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would
    // throw.
    std::optional<std::string> texto_alta = cuerpo.dump(-1, ' ', false, json::error_handler_t::replace);
    auto alta = co_await enviar(**cliente, std::move(pedido_alta), std::move(texto_alta));
    if (!alta) co_return lib::falla(kSinConexionAlta);
    if (alta->estado < 200 || alta->estado > 299)
        co_return lib::falla(texto_de_error(alta->valor, alta->estado, "La IA de david no me dejó entrar (",
                                            "). Prueba en un rato."));
    // valor and the token iterator both refer into alta, which must stay alive and unchanged until
    // the token has been serialized.
    const json& valor = alta->valor;
    auto token = valor.is_object() ? valor.find("token") : valor.end();
    if (!valor.is_object() || token == valor.end() || !token->is_string() ||
        !token_valido(token->get_ref<const std::string&>()))
        co_return lib::falla(kAltaRara);
    lib::fijar_secreto("nube", token->get_ref<const std::string&>());

    // Protecting comes before any work on the file, so a failure here leaves beta.json as it was.
    // If this or a later step fails, the caller gets the error although the cloud has already
    // issued a token.
    auto protegido = guardar_secreto(json{{"token", *token}}.dump());
    if (!protegido) co_return lib::falla(protegido.error());
    auto ruta = plataforma::preparar_datos("beta.json");
    if (!ruta) co_return lib::falla(ruta.error());
    auto escrito = lib::escribir_archivo_atomico(*ruta, *protegido);
    if (!escrito) co_return lib::falla(escrito.error());
    co_return lib::Nada{};
}

}  // namespace nube
