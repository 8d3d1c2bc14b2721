/*
 * Turns one raw chat line at a time into tags, an alert, a chat message or a connection signal.
 * Each of the three line readers strips the line end, sets the leading "@" tag block apart and
 * then looks at the command word. They are independent: the same line may be given to all of them,
 * and a line that doesn't fit gives an empty result or Nada. Tag keys and several intermediate
 * values are views, so the line's buffer and the tag list must stay alive while these are in use.
 */
#include "chat_twitch/decodificar.hpp"

#include <charconv>

namespace chat_twitch {

using obs::alertas::Alerta;
using obs::alertas::TipoAlerta;

namespace {

std::string_view sin_fin_de_linea(std::string_view linea) {
    while (!linea.empty() && (linea.back() == '\r' || linea.back() == '\n')) linea.remove_suffix(1);
    return linea;
}

// Escaped tag values: "\:" is ";", "\s" a space, "\\" a backslash; "\n" and
// "\r" become spaces too, so a name never carries a line break; any other
// escaped character stands for itself and a lone final backslash goes.
std::string desescapar(std::string_view crudo) {
    std::string out;
    out.reserve(crudo.size());
    for (std::size_t i = 0; i < crudo.size(); ++i) {
        const char c = crudo[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // Steps onto the escaped character, so the loop's own increment then passes it. For the
        // raw value "a\\sb" with a single backslash, the output is "a b".
        if (++i == crudo.size()) break;
        switch (crudo[i]) {
            case ':': out.push_back(';'); break;
            case 's':
            case 'n':
            case 'r': out.push_back(' '); break;
            default: out.push_back(crudo[i]); break;
        }
    }
    return out;
}

struct Partes {
    Etiquetas etiquetas;
    std::string_view resto;
};

// Splits off the tags without checking what follows. A line that opens with "@" but has no space
// has no command, so it gives none; an untagged line keeps an empty tag list. The remainder is a
// view into the line.
std::optional<Partes> separar(std::string_view linea) {
    Partes p;
    if (!linea.empty() && linea.front() == '@') {
        const auto espacio = linea.find(' ');
        if (espacio == std::string_view::npos) return std::nullopt;
        p.etiquetas = leer_etiquetas(linea.substr(1, espacio - 1));
        p.resto = linea.substr(espacio + 1);
    } else {
        p.resto = linea;
    }
    return p;
}

std::string quien_de(const Etiquetas& e) {
    auto nombre = etiqueta(e, "display-name");
    // An account's display name may arrive empty, in which case the login stands in; with neither
    // tag the name is empty.
    if (nombre.empty()) nombre = etiqueta(e, "login");
    return std::string(nombre);
}

std::string con(std::string_view valor, std::string_view cola) {
    std::string t;
    t.reserve(valor.size() + cola.size());
    t.append(valor).append(cola);
    return t;
}

// A count Twitch sends as text, with its noun agreeing: a raid of one viewer
// is «1 espectador».
std::string contado(std::string_view valor, std::string_view uno, std::string_view varios) {
    return con(valor, valor == "1" ? uno : varios);
}

}  // namespace

// The text must outlive the result, since the keys are views into it. Empty pieces are kept:
// "a=1;" gives "a" with "1" and then an empty key with an empty value.
Etiquetas leer_etiquetas(std::string_view texto) {
    Etiquetas out;
    std::size_t inicio = 0;
    for (;;) {
        const auto fin = texto.find(';', inicio);
        const auto pieza = texto.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
        // Only the first "=" separates, so "k=a=b" gives the value "a=b". Splitting on ";" before
        // unescaping is right because a semicolon inside a value travels escaped.
        const auto igual = pieza.find('=');
        if (igual == std::string_view::npos) out.emplace_back(pieza, std::string());
        else out.emplace_back(pieza.substr(0, igual), desescapar(pieza.substr(igual + 1)));
        if (fin == std::string_view::npos) break;
        inicio = fin + 1;
    }
    return out;
}

// The view points into the strings of `etiquetas`, so it must not outlive that list.
std::string_view etiqueta(const Etiquetas& etiquetas, std::string_view clave) {
    for (const auto& [k, v] : etiquetas)
        if (k == clave) return v;
    return {};
}

std::string nombre_plan(std::string_view plan) {
    if (plan == "2000") return "Nivel 2";
    if (plan == "3000") return "Nivel 3";
    if (plan == "Prime") return "Prime";
    return "Nivel 1";
}

Alerta nueva_alerta(TipoAlerta tipo, std::string_view quien, std::string detalle) {
    return Alerta{tipo, std::string(quien), std::move(detalle)};
}

Alerta alerta_bits(std::string_view quien, std::uint64_t bits) {
    // The largest 64-bit count has 20 digits, so 24 characters are enough and the conversion can't
    // fail.
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, bits);
    (void)ec;
    return nueva_alerta(TipoAlerta::Bits, quien, contado(std::string_view(buf, static_cast<std::size_t>(p - buf)), " bit", " bits"));
}

std::optional<std::uint64_t> leer_bits(std::string_view texto) {
    if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
    if (texto.empty()) return std::nullopt;
    for (char c : texto)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t n = 0;
    auto [p, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    // All characters are digits by now, so what this catches is overflow: 18446744073709551616,
    // one past the maximum, gives none.
    if (ec != std::errc() || p != texto.data() + texto.size()) return std::nullopt;
    return n;
}

// Without a source room the line counts as the channel's own; in a shared chat, the streamer's own
// messages carry equal ids.
bool de_otro_canal(const Etiquetas& etiquetas) {
    const auto origen = etiqueta(etiquetas, "source-room-id");
    return !origen.empty() && origen != etiqueta(etiquetas, "room-id");
}

std::optional<Alerta> alerta_de_linea(std::string_view linea) {
    auto partes = separar(sin_fin_de_linea(linea));
    if (!partes) return std::nullopt;
    const auto resto = partes->resto;
    const auto espacio = resto.find(' ');
    if (espacio == std::string_view::npos) return std::nullopt;
    // The command is the second word after the tags, the first being the sender's prefix. In
    // ":ana!ana@host PRIVMSG #canal :hola" the first space ends the prefix and the next one ends
    // "PRIVMSG".
    const auto despues = resto.substr(espacio + 1);
    const auto comando = despues.substr(0, despues.find(' '));
    const auto& e = partes->etiquetas;

    if (comando == "USERNOTICE") {
        if (de_otro_canal(e)) return std::nullopt;
        bool hay = false;
        std::string_view id;
        for (const auto& [k, v] : e)
            if (k == "msg-id") {
                hay = true;
                id = v;
                break;
            }
        if (!hay) return std::nullopt;
        const std::string quien = quien_de(e);
        if (id == "sub") return nueva_alerta(TipoAlerta::Sub, quien, nombre_plan(etiqueta(e, "msg-param-sub-plan")));
        if (id == "resub")
            return nueva_alerta(TipoAlerta::Resub, quien, contado(etiqueta(e, "msg-param-cumulative-months"), " mes", " meses"));
        // Gifts from an anonymous viewer come under their own ids.
        if (id == "subgift" || id == "anonsubgift") {
            // One gift of a batch: the batch shows once, through its own line.
            if (!etiqueta(e, "msg-param-community-gift-id").empty()) return std::nullopt;
            return nueva_alerta(TipoAlerta::Regalo, quien,
                                con("para ", etiqueta(e, "msg-param-recipient-display-name")));
        }
        if (id == "submysterygift" || id == "anonsubmysterygift")
            return nueva_alerta(TipoAlerta::Regalo, quien,
                                contado(etiqueta(e, "msg-param-mass-gift-count"), " suscripción de regalo", " suscripciones de regalo"));
        if (id == "raid") {
            auto canal = etiqueta(e, "msg-param-displayName");
            // A raid is named after the raiding channel when its tag has a value, otherwise after
            // the sender. Both choices are views into locals, which nueva_alerta copies before
            // they go.
            return nueva_alerta(TipoAlerta::Raid, canal.empty() ? std::string_view(quien) : canal,
                                contado(etiqueta(e, "msg-param-viewerCount"), " espectador", " espectadores"));
        }
        return std::nullopt;
    }
    if (comando == "PRIVMSG") {
        const auto bits = etiqueta(e, "bits");
        if (bits.empty()) return std::nullopt;
        // A cheer in a partner channel of a shared chat is not the streamer's.
        if (de_otro_canal(e)) return std::nullopt;
        auto n = leer_bits(bits);
        // A malformed count and a count of zero both give no alert.
        if (!n || *n == 0) return std::nullopt;
        return alerta_bits(quien_de(e), *n);
    }
    return std::nullopt;
}

// Stricter than the alert reader: the line needs a ":" prefix, a PRIVMSG command and a " :" before
// the text. The text may be empty, but the sender's name may not.
std::optional<Privmsg> leer_privmsg(std::string_view linea) {
    linea = sin_fin_de_linea(linea);
    if (linea.empty()) return std::nullopt;
    if (linea.front() == '@') {
        const auto espacio = linea.find(' ');
        if (espacio == std::string_view::npos || espacio + 1 == linea.size()) return std::nullopt;
        linea.remove_prefix(espacio + 1);
    }
    if (linea.empty() || linea.front() != ':') return std::nullopt;
    linea.remove_prefix(1);
    const auto fin_prefijo = linea.find(' ');
    if (fin_prefijo == std::string_view::npos) return std::nullopt;
    const auto prefijo = linea.substr(0, fin_prefijo);
    const auto tras = linea.substr(fin_prefijo + 1);
    const auto fin_comando = tras.find(' ');
    if (fin_comando == std::string_view::npos || tras.substr(0, fin_comando) != "PRIVMSG") return std::nullopt;
    const auto parametros = tras.substr(fin_comando);  // from the command's space on
    // Keeping the command's space lets " :" match even right after the command. The first match
    // ends the channel, so a later " :" stays in the text: " #canal :uno :dos" gives "uno :dos".
    const auto dos_puntos = parametros.find(" :");
    if (dos_puntos == std::string_view::npos) return std::nullopt;
    // Without a "!" the whole prefix is taken as the name, because find then gives npos.
    const auto nombre = prefijo.substr(0, prefijo.find('!'));
    if (nombre.empty()) return std::nullopt;
    return Privmsg{std::string(nombre), std::string(parametros.substr(dos_puntos + 2))};
}

Control control_de_linea(std::string_view linea, std::string_view canal) {
    linea = sin_fin_de_linea(linea);
    // PING comes first because it has no prefix, and the ":" check further down would turn it into
    // Nada.
    if (linea.substr(0, 4) == "PING") return Control::Ping;
    std::string_view msg_id;
    // Declared outside the block because msg_id is a view into its strings and is read near the
    // end of the function.
    Etiquetas etiquetas;
    if (!linea.empty() && linea.front() == '@') {
        const auto espacio = linea.find(' ');
        if (espacio == std::string_view::npos) return Control::Nada;
        etiquetas = leer_etiquetas(linea.substr(1, espacio - 1));
        msg_id = etiqueta(etiquetas, "msg-id");
        linea = linea.substr(espacio + 1);
    }
    // ":prefix COMMAND params"
    if (linea.empty() || linea.front() != ':') return Control::Nada;
    const auto e1 = linea.find(' ');
    if (e1 == std::string_view::npos) return Control::Nada;
    const auto prefijo = linea.substr(1, e1 - 1);
    auto resto = linea.substr(e1 + 1);
    const auto e2 = resto.find(' ');
    const auto comando = resto.substr(0, e2);
    const auto parametros = e2 == std::string_view::npos ? std::string_view() : resto.substr(e2 + 1);
    const auto destino = parametros.substr(0, parametros.find(' '));
    // `canal` comes without "#" and must match exactly, case included. The size test goes first:
    // it rules out an empty destination before front() reads it. For "ana", only "#ana" passes.
    const bool nuestra_sala = destino.size() == canal.size() + 1 && destino.front() == '#' && destino.substr(1) == canal;
    if (comando == "RECONNECT") return Control::Reconectar;
    // Login refusals are matched by their text and without the room, unlike the suspension and
    // join tests below, which need our room.
    if (comando == "NOTICE" && parametros.find("Login authentication failed") != std::string_view::npos)
        return Control::Rechazado;
    if (comando == "NOTICE" && parametros.find("Improperly formatted auth") != std::string_view::npos)
        return Control::Rechazado;
    // Twitch's answer to a JOIN of a suspended channel.
    if (comando == "NOTICE" && nuestra_sala && msg_id == "msg_channel_suspended") return Control::Suspendido;
    // Our own JOIN echoed back (only after Twitch's welcome), or the room's state.
    if (nuestra_sala && ((comando == "JOIN" && prefijo.substr(0, 9) == "justinfan") || comando == "ROOMSTATE"))
        return Control::Unido;
    return Control::Nada;
}

}  // namespace chat_twitch
