#pragma once
// The Telegram bot's settings file, `telegram.json` in the data folder: the
// bot token, the bot's user name, the linked private chat and whether the bot
// should come back when the program starts. The token is a secret, so the
// whole file is one protected line ("dpapi:" and Base64), never plain JSON.
//
// Beside it, `telegram-offset` keeps the last update the bot took on, so that
// a restart of the bot (or of the program) never handles a message twice.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace obs {

struct AjustesTelegram {
    std::string token;               // trimmed, as the streamer pasted it
    std::string bot;                 // the bot's user name when the token was saved
    std::optional<std::int64_t> chatId;  // the linked private chat
    bool encendido = false;          // start the bot with the program
    bool operator==(const AjustesTelegram&) const = default;
};

// <data folder>/telegram.json; nothing is made.
std::filesystem::path ruta_ajustes_telegram();
// <data folder>/telegram-offset; nothing is made.
std::filesystem::path ruta_offset_telegram();

// Compact JSON, keys token, bot, chatId (null when none), encendido.
std::string ajustes_telegram_en_json(const AjustesTelegram& a);
// The strict reading of that JSON: one object, white space around it and
// nothing after; the four keys once each (others ignored); chatId an integer
// of 64 bits or null or missing. Anything else: none.
std::optional<AjustesTelegram> ajustes_telegram_de_json(std::string_view texto);

// None for a missing, unreadable, plain, foreign or malformed file. Never fails.
std::optional<AjustesTelegram> leer_ajustes_telegram(const std::filesystem::path& ruta);
// The protected line written whole; the error is the store's or the system's text.
lib::Resultado<void> escribir_ajustes_telegram(const std::filesystem::path& ruta, const AjustesTelegram& a);

// The offset kept for the next poll; 0 when there is none, it cannot be read
// or it is negative.
std::int64_t leer_offset_telegram(const std::filesystem::path& ruta);
lib::Resultado<void> escribir_offset_telegram(const std::filesystem::path& ruta, std::int64_t offset);

}  // namespace obs
