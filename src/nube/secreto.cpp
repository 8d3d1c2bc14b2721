/*
 * Turns a secret into text that can be kept in a file, and back. guardar_secreto encrypts through
 * the platform, encodes the bytes in base64 and puts the prefix in front; leer_secreto undoes
 * those steps in reverse order. The decoder is strict, so altered or incomplete text is mostly
 * refused before decryption is tried.
 */
#include "nube/secreto.hpp"

#include "lib/base/utf8.hpp"
#include "plataforma/caja_secreta.hpp"

namespace nube {

namespace {

// A symbol's position is its 6-bit value. valor is the inverse of this table, so the two must
// change together.
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valor(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string simbolo_invalido(char c, std::size_t posicion) {
    return "Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
           std::to_string(posicion) + ".";
}

}  // namespace

std::string base64(std::string_view bytes) {
    std::string salida;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 symbols.
    salida.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // char may be signed: without the cast a byte such as 0xFF would become -1 and spill ones over
    // its neighbours in v.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four groups of six. "Man" gives 19, 22, 5 and 46,
        // which is "TWFu".
        unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        salida += kAlfabeto[(v >> 18) & 63];
        salida += kAlfabeto[(v >> 12) & 63];
        salida += kAlfabeto[(v >> 6) & 63];
        salida += kAlfabeto[v & 63];
    }
    std::size_t resto = bytes.size() - i;
    // One leftover byte fills two symbols, the second padded with four zero bits: "M" becomes
    // "TQ==".
    if (resto == 1) {
        unsigned v = b(i) << 16;
        salida += kAlfabeto[(v >> 18) & 63];
        salida += kAlfabeto[(v >> 12) & 63];
        salida += "==";
    } else if (resto == 2) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8);
        salida += kAlfabeto[(v >> 18) & 63];
        salida += kAlfabeto[(v >> 12) & 63];
        salida += kAlfabeto[(v >> 6) & 63];
        salida += '=';
    }
    return salida;
}

// Decodes only the exact form base64 writes. "TQ==" gives "M", while "TR==" is refused because its
// four unused bits are 0001.
lib::Resultado<std::string> desde_base64(std::string_view texto) {
    // Symbols before any padding must be from the alphabet; padding may only
    // close the last group of four.
    std::size_t relleno = 0;
    while (relleno < 2 && relleno < texto.size() && texto[texto.size() - 1 - relleno] == '=') ++relleno;
    std::size_t datos = texto.size() - relleno;
    for (std::size_t i = 0; i < datos; ++i)
        if (valor(texto[i]) < 0) {
            // At most two '=' at the end count as padding, so one found here is misplaced, as in
            // "T===" or "TQ=A".
            if (texto[i] == '=') return lib::falla("Invalid padding");
            return lib::falla(simbolo_invalido(texto[i], i));
        }
    if (texto.size() % 4 != 0) {
        // Tells missing padding from an impossible length: "TWF" lacks its '=', while "TWFuT" has
        // a lone last symbol, whose 6 bits cannot make a byte.
        if (relleno == 0 && datos % 4 != 1) return lib::falla("Invalid padding");
        return lib::falla("Invalid input length.");
    }
    if (relleno > 0 && datos % 4 == 1) return lib::falla("Invalid input length.");

    std::string salida;
    salida.reserve(datos / 4 * 3 + 2);
    unsigned acumulado = 0;
    int bits = 0;
    for (std::size_t i = 0; i < datos; ++i) {
        acumulado = (acumulado << 6) | static_cast<unsigned>(valor(texto[i]));
        bits += 6;
        // bits goes 6, 12, 10, 8 over four symbols, giving a byte at each of the last three. Older
        // bits shift out at the top of acumulado, and the mask drops those still above the byte.
        if (bits >= 8) {
            bits -= 8;
            salida += static_cast<char>((acumulado >> bits) & 0xFF);
        }
    }
    // The bits left over after the last whole byte must be zero, so each
    // byte string has exactly one text.
    if (bits > 0 && (acumulado & ((1u << bits) - 1)) != 0)
        return lib::falla("Invalid last symbol " + std::to_string(static_cast<unsigned char>(texto[datos - 1])) +
                          ", offset " + std::to_string(datos - 1) + ".");
    return salida;
}

lib::Resultado<std::string> guardar_secreto(std::string_view plano) {
    auto protegido = plataforma::proteger(plano);
    if (!protegido) return lib::falla("DPAPI no cifró: " + protegido.error());
    // The prefix goes in front unencoded, so leer_secreto can recognize the format before decoding
    // anything.
    return std::string(kPrefijoSecreto) + base64(*protegido);
}

lib::Resultado<std::string> leer_secreto(std::string_view texto) {
    if (texto.size() < kPrefijoSecreto.size() || texto.substr(0, kPrefijoSecreto.size()) != kPrefijoSecreto)
        return lib::falla(kNoEsSecreto);
    // Trimmed because desde_base64 refuses whitespace, and a line break at the end of the file
    // would otherwise make the secret unreadable.
    auto cuerpo = lib::utf8::recortar(texto.substr(kPrefijoSecreto.size()));
    auto bytes = desde_base64(cuerpo);
    if (!bytes) return lib::falla(bytes.error());
    auto plano = plataforma::desproteger(*bytes);
    // The platform's own error is dropped: whatever the cause, a failed decryption gives this one
    // text.
    if (!plano) return lib::falla(kOtraCuenta);
    return std::move(plano).valor();
}

}  // namespace nube
