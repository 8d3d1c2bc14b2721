#pragma once
// Cases of the redactor written as a streamer types them: the secret values
// marked between ⟦ ⟧, and each destination's result for a text (the model
// and the conversation file, the plain file, both logs, a loose text).

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace redactor_casos {

inline constexpr std::string_view ABRE = "⟦";
inline constexpr std::string_view CIERRA = "⟧";

// A case is written with its secret values between ⟦ ⟧: the text typed is
// the case without the marks, the values are what they enclose.
struct Marcado {
    std::string texto;
    std::vector<std::string> valores;
    std::string antes_del_primero;  // what the streamer typed before the first value
};

inline Marcado leer(std::string_view caso) {
    Marcado m;
    bool dentro = false;
    bool visto = false;
    std::size_t i = 0;
    while (i < caso.size()) {
        if (caso.substr(i).starts_with(ABRE)) {
            dentro = true;
            visto = true;
            m.valores.emplace_back();
            i += ABRE.size();
        } else if (caso.substr(i).starts_with(CIERRA)) {
            dentro = false;
            i += CIERRA.size();
        } else {
            m.texto += caso[i];
            if (dentro) m.valores.back() += caso[i];
            if (!visto) m.antes_del_primero += caso[i];
            ++i;
        }
    }
    return m;
}

// Each destination's result for `texto`, typed after the messages `antes` of
// the same conversation, while the program holds `guardados`.
inline std::vector<std::pair<std::string, std::string>> destinos(const std::string& texto, const std::vector<std::string>& antes,
                                                          const std::vector<std::string>& guardados) {
    lib::olvidar_secretos();
    for (std::size_t i = 0; i < guardados.size(); ++i) lib::fijar_secreto(i == 0 ? "obs" : "uso" + std::to_string(i), guardados[i]);
    std::vector<std::string> mensajes = antes;
    mensajes.push_back(texto);
    std::string anterior;
    for (const std::string& a : antes) anterior.append(a).append("\n");
    std::string registro;
    for (const std::string& m : mensajes) registro = lib::redactar_linea_de_registro(m, 4000);
    std::vector<std::pair<std::string, std::string>> r = {
        {"modelo y conversación", lib::redactar_conversacion(mensajes).back()},
        {"archivo", lib::redactar(texto, lib::secretos_conocidos(), anterior)},
        {"registro de errores", registro},
        {"bitácora", lib::redactar_inicio(texto, 4000, anterior)},
    };
    if (antes.empty()) r.emplace_back("texto suelto", lib::redactar(texto));
    return r;
}

struct Secreto {
    std::vector<std::string_view> antes;  // the messages typed before it
    std::string_view caso;                // the text, its values marked
    std::string_view sigue = {};          // the words after the values that must stay, as the text ends
    bool por_forma = false;               // a key by its shape: the photo of OBS hides it too
    // The value is joined to its name or inside an address with a password:
    // the whole piece that holds it goes, the words before it stay.
    bool pieza_entera = false;
};

// The case as gtest names a failing one.
inline void PrintTo(const Secreto& s, std::ostream* os) { *os << "«" << s.caso << "»"; }

inline void comprobar(const Secreto& s) {
    const Marcado m = leer(s.caso);
    std::vector<std::string> antes(s.antes.begin(), s.antes.end());
    std::string previo = m.antes_del_primero;
    if (s.pieza_entera) previo.erase(previo.find_last_of(" \n") == std::string::npos ? 0 : previo.find_last_of(" \n") + 1);
    auto revisar = [&](const std::string& destino, const std::string& r) {
        for (const std::string& v : m.valores) EXPECT_EQ(r.find(v), std::string::npos) << destino << ": «" << m.texto << "» → «" << r << "»";
        EXPECT_TRUE(r.starts_with(previo)) << destino << " pierde lo de antes: «" << m.texto << "» → «" << r << "»";
        EXPECT_TRUE(r.ends_with(s.sigue)) << destino << " pierde lo de después: «" << m.texto << "» → «" << r << "»";
    };
    for (const auto& [destino, r] : destinos(m.texto, antes, {})) {
        revisar(destino, r);
        // What was hidden once stays as it is when read again.
        EXPECT_EQ(lib::redactar(r), r) << destino << ": «" << m.texto << "»";
    }
    if (s.por_forma) revisar("foto de OBS", lib::redactar_propio(m.texto));
}


// Each case starts from what the one before held forgotten.
template <typename Caso>
class SinLoGuardado : public testing::TestWithParam<Caso> {
protected:
    void TearDown() override { lib::olvidar_secretos(); }
};

// An ordinary line, which must reach every destination byte for byte.
struct Corriente {
    std::vector<std::string_view> antes;     // the messages typed before it
    std::string_view texto;
    std::vector<std::string> guardados = {};  // what the program holds, the OBS password first
};

inline void PrintTo(const Corriente& c, std::ostream* os) { *os << "«" << c.texto << "»"; }

inline void comprobar(const Corriente& c) {
    const std::string texto(c.texto);
    const std::vector<std::string> antes(c.antes.begin(), c.antes.end());
    for (const auto& [destino, r] : destinos(texto, antes, c.guardados)) EXPECT_EQ(r, texto) << destino;
    EXPECT_EQ(lib::redactar_propio(texto), texto) << "foto de OBS";
    EXPECT_EQ(lib::sin_secretos_conocidos(texto), texto) << "solo lo guardado";
}


}  // namespace redactor_casos
