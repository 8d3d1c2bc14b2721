// The read-only answers as chat text, one row per kind of answer.

#include <gtest/gtest.h>

#include "chat/informe_texto.hpp"

namespace unidad_chat_informe_texto_test {

using namespace chat;

// Each row compares the whole string, so a changed accent, symbol, space or line break in a
// template fails here. Fixtures carry fields the text leaves out, which pins the omissions too.
TEST(InformeEnTexto, CadaTipoConSuPlantilla) {
    obs::ListaEscenas lista;
    // Only the scene flagged true gets the ▶, and scenes come out in vector order, not sorted by
    // the number beside them.
    lista.escenas = {{"Juego", 1, false}, {"Charla", 0, true}};
    obs::Salud vivo;
    // The figures have decimals to pin the rounding: 59.94 reads as 60, 12.4 as 12, and 0.26 keeps
    // one decimal as 0.3.
    vivo.fps = 59.94;
    vivo.cpu = 12.4;
    vivo.porcentajePerdidos = 0.26;
    vivo.emitiendo = true;
    vivo.grabando = true;
    // A copy, so the figures match and only the two flags change the ending: not streaming is said
    // outright, not recording is left out.
    obs::Salud parado = vivo;
    parado.emitiendo = false;
    parado.grabando = false;
    // The confidence and the remedy «Baja el bitrate» stay out of the expected text.
    obs::Diagnostico diag{"Va bien casi todo.", {{"Red", "Pierdes fotogramas al enviar", obs::Confianza::alta, "Baja el bitrate"}}, {}};
    obs::Chequeo listo{true, {{"Micro", obs::Nivel::bien, "suena"}, {"Escena", obs::Nivel::aviso, "vacía"}}};
    obs::Chequeo no{false, {{"Micro", obs::Nivel::mal, "silenciado"}}};
    informe::Programas programas{" vlc ", {}};
    // Eight results against five expected lines: the list is cut at the fifth.
    for (int i = 1; i <= 8; ++i)
        programas.encontrados.push_back({"Prog " + std::to_string(i), "Id." + std::to_string(i), "1", "winget"});
    obs::respaldo::ResumenRespaldo resumen{"obs-5.json", 5, "Juego", 3, 7};
    // One of each checks the singular: «1 escena con 1 fuente colocada».
    obs::respaldo::ResumenRespaldo uno{"obs-6.json", 6, "Juego", 1, 1};

    const std::vector<std::pair<Informe, std::string>> casos = {
        {informe::Escenas{lista}, "Escenas: Juego · ▶ Charla"},
        {informe::Escenas{}, "Escenas: "},
        {informe::Fuentes{"Juego", {{"Camera", "", 1, false}, {"Mic", "", 2, true}}},
         "Fuentes de «Juego»: Camera (oculta) · Mic"},
        {informe::Salud{vivo},
         "OBS va a 60 fps, CPU 12 %, se pierde el 0.3 % de fotogramas. Estás EN DIRECTO. Grabando."},
        {informe::Salud{parado}, "OBS va a 60 fps, CPU 12 %, se pierde el 0.3 % de fotogramas. No estás emitiendo."},
        {informe::Diagnostico{diag}, "Va bien casi todo.\n• Red — Pierdes fotogramas al enviar"},
        {informe::Respaldo{resumen}, "Respaldo guardado: 3 escenas con 7 fuentes colocadas."},
        {informe::Respaldo{uno}, "Respaldo guardado: 1 escena con 1 fuente colocada."},
        {informe::Chequeo{listo}, "✅ Listo para salir.\n✓ Micro: suena\n! Escena: vacía"},
        {informe::Chequeo{no}, "❌ Todavía no:\n✗ Micro: silenciado"},
        {informe::Estudio{"disenos"}, "Eso se ve mejor en la app: ábrela y entra en «disenos» (botón «estudio», arriba)."},
        {programas,
         "Para « vlc » encontré:\n1. Prog 1 (Id.1)\n2. Prog 2 (Id.2)\n3. Prog 3 (Id.3)\n4. Prog 4 (Id.4)\n5. Prog 5 "
         "(Id.5)\nResponde con el número para instalarlo."},
        {informe::Fallo{"OBS dejó de contestar"}, "No pude mirarlo: OBS dejó de contestar"},
    };
    for (const auto& [inf, texto] : casos) EXPECT_EQ(informe_en_texto(inf), texto);
}

}  // namespace unidad_chat_informe_texto_test
