/*
 * Keeps the bot's settings and its update offset in two separate files. Settings go through JSON
 * and then through the secret store on the way to disk, and back in reverse order on the way in,
 * while the offset is bare decimal text. Reading turns every handled failure into "none" or 0,
 * whereas writing hands the error back. Both loading and saving settings register the token with
 * the redactor.
 */
#include "obs/ajustes_telegram.hpp"

#include <charconv>
#include <limits>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor.hpp"
#include "nube/secreto.hpp"
#include "plataforma/datos.hpp"

namespace obs {

namespace {
// A settings line of a few hundred bytes; anything much larger is not ours.
constexpr std::size_t kTope = 64u << 10;
}  // namespace

std::filesystem::path ruta_ajustes_telegram() { return plataforma::ruta_datos("telegram.json"); }
std::filesystem::path ruta_offset_telegram() { return plataforma::ruta_datos("telegram-offset"); }

std::string ajustes_telegram_en_json(const AjustesTelegram& a) {
    nlohmann::ordered_json o;
    o["token"] = a.token;
    o["bot"] = a.bot;
    // The key is written even without a chat, as an explicit null.
    o["chatId"] = a.chatId ? nlohmann::ordered_json(*a.chatId) : nlohmann::ordered_json(nullptr);
    o["encendido"] = a.encendido;
    return o.dump();
}

std::optional<AjustesTelegram> ajustes_telegram_de_json(std::string_view texto) {
    auto valor = json::analizar(texto);
    if (!valor.ok() || valor->tipo != json::Valor::Tipo::Objeto) return std::nullopt;
    AjustesTelegram a;
    // These flags record that a key was seen, which the fields cannot tell: an empty token in the
    // file looks the same as a missing one.
    bool token = false, bot = false, chat = false, encendido = false;
    for (const auto& m : valor->miembros) {
        const json::Valor& v = m.valor;
        auto una_vez = [](bool& visto) {
            if (visto) return false;
            visto = true;
            return true;
        };
        if (m.clave == "token") {
            if (!una_vez(token) || v.tipo != json::Valor::Tipo::Texto) return std::nullopt;
            a.token = v.texto;
        } else if (m.clave == "bot") {
            if (!una_vez(bot) || v.tipo != json::Valor::Tipo::Texto) return std::nullopt;
            a.bot = v.texto;
        } else if (m.clave == "chatId") {
            if (!una_vez(chat)) return std::nullopt;
            // Integers arrive as signed or unsigned values, and both must end up in 64 signed
            // bits: 9223372036854775808 is one too many and rejects the whole text. Null leaves
            // `chatId` empty.
            if (v.tipo == json::Valor::Tipo::ConSigno) a.chatId = v.con_signo;
            else if (v.tipo == json::Valor::Tipo::SinSigno &&
                     v.sin_signo <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                a.chatId = static_cast<std::int64_t>(v.sin_signo);
            else if (!v.es_nulo()) return std::nullopt;
        } else if (m.clave == "encendido") {
            if (!una_vez(encendido) || v.tipo != json::Valor::Tipo::Booleano) return std::nullopt;
            a.encendido = v.booleano;
        } else {
            // Keys of other versions are ignored, but still only once each.
            for (const auto& otro : valor->miembros)
                if (&otro != &m && otro.clave == m.clave) return std::nullopt;
        }
    }
    // `chat` is left out on purpose of the check: a missing chatId means no linked chat.
    if (!token || !bot || !encendido) return std::nullopt;
    return a;
}

std::optional<AjustesTelegram> leer_ajustes_telegram(const std::filesystem::path& ruta) {
    auto bytes = lib::leer_archivo(ruta, kTope);
    if (!bytes) return std::nullopt;
    auto plano = nube::leer_secreto(*bytes);
    if (!plano) return std::nullopt;
    auto a = ajustes_telegram_de_json(*plano);
    // Runs only once the text has parsed, so a rejected file leaves the registered secret as it
    // was.
    if (a) lib::fijar_secreto("telegram", a->token);
    return a;
}

lib::Resultado<void> escribir_ajustes_telegram(const std::filesystem::path& ruta, const AjustesTelegram& a) {
    // Registered before the steps that can fail, so the redactor knows the new token even if
    // saving fails. Protection comes before the write: if it fails, the existing file is not
    // touched.
    lib::fijar_secreto("telegram", a.token);
    auto protegido = nube::guardar_secreto(ajustes_telegram_en_json(a));
    if (!protegido) return lib::falla(protegido.error());
    auto escrito = lib::escribir_archivo_atomico(ruta, *protegido);
    if (!escrito) return lib::falla(escrito.error());
    return {};
}

std::int64_t leer_offset_telegram(const std::filesystem::path& ruta) {
    auto bytes = lib::leer_archivo(ruta, 64);
    if (!bytes) return 0;
    const std::string_view t = lib::utf8::recortar(*bytes);
    std::int64_t n = 0;
    // from_chars skips no white space, hence the trimming above. Requiring `fin` at the end
    // refuses "12abc", and a number beyond 64 bits sets `ec`; both count as 0.
    auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // A negative offset would ask Telegram to forget updates: none is ever kept.
    if (ec != std::errc() || fin != t.data() + t.size() || n < 0) return 0;
    return n;
}

lib::Resultado<void> escribir_offset_telegram(const std::filesystem::path& ruta, std::int64_t offset) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits. A
    // negative offset would be written as it is but read back as 0.
    char buf[24];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, offset);
    (void)ec;
    return lib::escribir_archivo_atomico(ruta, std::string_view(buf, static_cast<std::size_t>(fin - buf)));
}

}  // namespace obs
