// The quick look copies unread the lines it finds nothing in: every word
// the rules read in the tables, however many the tables hold, must send
// its line to them, and an ordinary line must still pass.

#include "lib/redactor_formas.hpp"
#include "lib/redactor_reglas.hpp"
#include "lib/redactor_vistazo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace unidad_lib_redactor_vistazo_test {

namespace r = lib::redaccion;

TEST(RedactorVistazo, CadaPalabraDeLasTablasLlevaSuLineaALasReglas) {
    for (const r::Regla& regla : r::REGLAS) {
        const std::string w(regla.palabra);
        if (regla.papeles & r::rol::CLAVE) {
            EXPECT_TRUE(r::mirar_linea("vale, " + w + " nube\n").sucia) << w;
        } else if (regla.papeles & r::rol::BLANDA) {
            EXPECT_TRUE(r::mirar_linea("vale, " + w + ": nube\n").sucia) << w;
            for (std::string_view cerrada : {"“%” nube\n", "(%) nube\n", "¿%? nube\n", "«%» nube\n"}) {
                std::string l(cerrada);
                l.replace(l.find('%'), 1, w);
                EXPECT_TRUE(r::mirar_linea(l).sucia) << l;
            }
        } else if (regla.papeles & (r::rol::SIGUE | r::rol::CORRIGE)) {
            const r::Vistazo v = r::mirar_linea("vale, " + w + " nube\n");
            EXPECT_TRUE(v.continuacion || v.sucia) << w;
        }
    }
    // A hard keyword with a letter left out: what the rules take for it,
    // the look sees.
    for (std::string_view c : r::ACORTABLES) {
        for (std::size_t fuera = 1; fuera + 1 < c.size(); ++fuera) {
            const std::string corta = std::string(c.substr(0, fuera)).append(c.substr(fuera + 1));
            EXPECT_TRUE(r::casi_clave(corta)) << corta;
            EXPECT_TRUE(r::mirar_linea("el " + corta + " nube\n").sucia) << corta;
        }
    }
}

TEST(RedactorVistazo, UnaLineaCorrientePasa) {
    for (std::string_view l : {"Cambié la escena a «Juego» y bajé el micro a −10 dB\n",
                               "I passed the level, see you\n", "la secre me dijo que esperes un momento\n"}) {
        const r::Vistazo v = r::mirar_linea(l);
        EXPECT_FALSE(v.sucia) << l;
        EXPECT_FALSE(v.continuacion) << l;
    }
}

}  // namespace unidad_lib_redactor_vistazo_test
