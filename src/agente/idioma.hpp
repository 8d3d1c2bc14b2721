#pragma once
// Which language a streamer's message is written in, as far as the answer
// and the plan titles need to know, and whether it asks for the check before
// going live. Pure functions over the message text.

#include <string_view>

namespace agente {

// "es", "en" or "otro". A letter (not a digit or a fraction such as "½")
// outside Latin's usual accents gives "otro"
// at once; otherwise the words of three short lists are counted, and a tie
// or no listed word at all gives "es".
std::string_view idioma_del_mensaje(std::string_view mensaje);

// The folded message holds one of the phrases that ask "can I go live?".
bool pide_revision_previa(std::string_view mensaje);

}  // namespace agente
