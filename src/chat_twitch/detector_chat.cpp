/*
 * Scores chat messages and decides when the chat has burst well above its own recent rate.
 * mensaje() weighs the text through mensaje_con_hype(), adds that weight to a sliding window and
 * to the current time bucket, and compares the window's sum with a threshold taken from the median
 * of the finished buckets. Firing also needs enough different senders and disarms the detector
 * until the sum has dropped. Times must not go backwards, because they are subtracted unsigned.
 */
#include "chat_twitch/detector_chat.hpp"

#include <QString>

#include <algorithm>
#include <vector>

namespace chat_twitch {

namespace {

constexpr std::string_view kPalabrasHype[] = {"W",    "XD",   "xD",     "LUL",     "Pog",     "POG",
                                              "LOL",  "KEKW", "LULW",   "PogU",    "LMAO",    "monkaS",
                                              "POGGERS", "OMEGALUL", "PogChamp", "Kreygasm"};

bool es_risa(const QString& palabra) {
    const QString minus = palabra.toLower();
    return minus.startsWith(QLatin1String("jaja")) || minus.startsWith(QLatin1String("jsjs"));
}

// Must agree with es_risa() on ASCII words, or the same laugh would weigh differently once a
// message carries an accent.
bool es_hype_ascii(std::string_view palabra) {
    if (std::find(std::begin(kPalabrasHype), std::end(kPalabrasHype), palabra) != std::end(kPalabrasHype)) return true;
    if (palabra.size() < 4) return false;
    // Setting bit 0x20 lowers ASCII letters ('J' 0x4A becomes 'j' 0x6A), and no other ASCII
    // character lands on j, a or s.
    auto minus = [&](std::size_t i) { return static_cast<char>(palabra[i] | 0x20); };
    return (minus(0) == 'j' && minus(1) == 'a' && minus(2) == 'j' && minus(3) == 'a') ||
           (minus(0) == 'j' && minus(1) == 's' && minus(2) == 'j' && minus(3) == 's');
}

}  // namespace

bool mensaje_con_hype(std::string_view texto) {
    // Most chat lines are plain ASCII: split them at ASCII white space without
    // leaving UTF-8. Anything else goes the whole Unicode way.
    const bool ascii = std::all_of(texto.begin(), texto.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::size_t i = 0;
        while (i < texto.size()) {
            while (i < texto.size() && QChar::isSpace(static_cast<unsigned char>(texto[i]))) ++i;
            std::size_t j = i;
            while (j < texto.size() && !QChar::isSpace(static_cast<unsigned char>(texto[j]))) ++j;
            if (j > i && es_hype_ascii(texto.substr(i, j - i))) return true;
            i = j;
        }
        return false;
    }
    const QString todo = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
    QString palabra;
    auto cuenta = [&]() {
        if (palabra.isEmpty()) return false;
        const std::string utf8 = palabra.toStdString();
        const bool si = std::find(std::begin(kPalabrasHype), std::end(kPalabrasHype), utf8) != std::end(kPalabrasHype) ||
                        es_risa(palabra);
        palabra.clear();
        return si;
    };
    for (const QChar c : todo) {
        if (c.isSpace()) {
            if (cuenta()) return true;
        } else {
            palabra += c;
        }
    }
    return cuenta();
}

bool DetectorChat::personas_distintas(std::uint64_t minimo) const {
    std::vector<std::string_view> vistas;
    for (const auto& m : ventana_) {
        if (std::find(vistas.begin(), vistas.end(), m.nombre) != vistas.end()) continue;
        vistas.push_back(m.nombre);
        if (vistas.size() >= minimo) return true;
    }
    return vistas.size() >= minimo;
}

std::optional<float> DetectorChat::mensaje(std::uint64_t ahora, const std::string& nombre, std::string_view texto) {
    if (!primer_mensaje_) primer_mensaje_ = ahora;
    const std::uint64_t desde_primero = ahora - *primer_mensaje_;

    const std::uint64_t cubo = ahora / ajustes_.ventana_ms;
    const std::uint64_t maximo = ajustes_.historial_ms / ajustes_.ventana_ms;
    if (!cubo_actual_) cubo_actual_ = cubo;
    // A bucket is closed only when a later message arrives, so silent ones in between are filled
    // in as zeros: going from bucket 10 to 13 stores the count of 10 and two zeros. The cap keeps
    // a long silence from pushing more zeros than the history holds.
    if (cubo > *cubo_actual_) {
        historial_.push_back(cuenta_cubo_);
        const std::uint64_t vacios = std::min<std::uint64_t>(cubo - *cubo_actual_ - 1, maximo);
        for (std::uint64_t i = 0; i < vacios; ++i) historial_.push_back(0.0f);
        while (historial_.size() > maximo) historial_.pop_front();
        cuenta_cubo_ = 0;
        cubo_actual_ = cubo;
    }

    const float peso = mensaje_con_hype(texto) ? 2.0f : 1.0f;
    cuenta_cubo_ += peso;
    ventana_.push_back({nombre, ahora, peso});
    while (!ventana_.empty() && ahora - ventana_.front().t > ajustes_.ventana_ms) ventana_.pop_front();
    float puntos = 0;
    for (const auto& m : ventana_) puntos += m.peso;

    float base = 0;
    // Upper median of a sorted copy, since historial_ itself must stay in time order to drop its
    // oldest: of 1, 2, 4, 9 it takes index 2, so 4. A single past burst barely moves it.
    if (!historial_.empty()) {
        std::vector<float> copia(historial_.begin(), historial_.end());
        std::sort(copia.begin(), copia.end());
        base = copia[copia.size() / 2];
    }
    // With the defaults, a median of 4 gives max(6, 12) = 12, and rearming needs the window to
    // fall below 6.
    const float umbral = std::max(ajustes_.minimo, ajustes_.factor * base);
    if (puntos < umbral / 2) armado_ = true;
    // Returns only after window and history were updated, so they fill during the warm-up.
    if (desde_primero < ajustes_.calentamiento_ms) return std::nullopt;

    if (puntos >= umbral && armado_ && personas_distintas(ajustes_.min_personas)) {
        armado_ = false;
        // A silent history has base 0; dividing by at least 1 keeps the result finite.
        return puntos / std::max(base, 1.0f);
    }
    return std::nullopt;
}

}  // namespace chat_twitch
