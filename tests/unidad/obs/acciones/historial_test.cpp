// The action history: the agent of a line, the append, and the reader's
// tolerance (bad lines, CRLF, extra keys, the newest 500).

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "lib/base/archivos.hpp"
#include "obs/acciones/historial.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_obs_acciones_historial_test {

using namespace obs::acciones;
using namespace obs::acciones::historial;
using Json = nlohmann::json;

namespace {

Recibo recibo(std::string accion, std::uint64_t cuando = 1) {
    return Recibo{std::move(accion), "Título «x»", "antes", "después", true, "obs-1.json", true, cuando};
}

// Returns the line without its terminator, so each test picks LF, CRLF or nothing at the end of
// the file.
std::string linea(const std::string& agente, std::uint64_t cuando) {
    EntradaHistorial e{{"obs.cambiar_escena", "t", "a", "d", true, "", true, cuando}, agente};
    return entrada_a_json(e);
}

class Historial : public unidad::CarpetaTemporal {
protected:
    // Binary mode keeps "\r\n" and "\n" exactly as given on every platform. The temporary stream
    // closes at the end of the statement, so the text is on disk before a test reads it.
    void escribir(const std::string& texto) { std::ofstream(archivo(dir), std::ios::binary) << texto; }
};

}  // namespace

// The prefix alone does not decide: obs.diagnosticar goes to rastro while obs.cambiar_escena goes
// to cuadro. An unknown action falls to david.
TEST(HistorialAgente, SeEligePorLaFilaDelCatalogo) {
    EXPECT_EQ(agente_de("audio.ajustar_volumen"), "eco");
    EXPECT_EQ(agente_de("obs.diagnosticar"), "rastro");
    EXPECT_EQ(agente_de("sistema.abrir_programa"), "base");
    EXPECT_EQ(agente_de("sistema.instalar_programa"), "base");
    EXPECT_EQ(agente_de("obs.cambiar_escena"), "cuadro");
    EXPECT_EQ(agente_de("otra.cosa"), "david");
}

TEST_F(Historial, AnotarCreaLaCarpetaYEscribeUnaLineaCompacta) {
    const auto carpeta = dir / "nueva" / "respaldos";
    // A folder that does not exist reads as an empty history, not as an error, and its parent is
    // missing too.
    EXPECT_TRUE(listar(carpeta, std::nullopt).empty());
    EXPECT_EQ(ultimos(carpeta), Json::object());
    auto e = anotar(carpeta, recibo("audio.ajustar_volumen", 7));
    ASSERT_TRUE(e.ok()) << e.error();
    EXPECT_EQ(e->agente, "eco");
    // Compares the whole file, which pins the key order, the lack of spaces and the closing
    // newline.
    EXPECT_EQ(*lib::leer_archivo(archivo(carpeta)),
              R"({"agente":"eco","accion":"audio.ajustar_volumen","titulo":"Título «x»","antes":"antes","despues":"después","verificado":true,"respaldo":"obs-1.json","reversible":true,"cuando":7})"
              "\n");
    ASSERT_EQ(historial::leer(carpeta).size(), 1u);
    EXPECT_EQ(historial::leer(carpeta)[0], *e);
}

TEST_F(Historial, UnaAnotacionFallidaNoCambiaElRecibo) {
    // The backups folder is a file: the append fails, the receipt stands.
    std::ofstream(dir / "archivo") << "x";
    EXPECT_FALSE(anotar(dir / "archivo", recibo("obs.cambiar_escena")).ok());
}

TEST_F(Historial, LeerSaltaLineasMalasYAceptaCrlf) {
    // Of these eight lines three survive. The others are broken JSON, a blank line, one lacking
    // respaldo, one with a fractional cuando and one with agente twice.
    escribir(linea("cuadro", 1) + "\r\n" + "{roto\r\n" + "\r\n" +
             R"({"agente":"eco","accion":"a","titulo":"t","antes":"a","despues":"d","verificado":true,"reversible":true,"cuando":2})" "\n" +
             R"({"agente":"eco","accion":"a","titulo":"t","antes":"a","despues":"d","verificado":true,"respaldo":"","reversible":true,"cuando":1.5})" "\n" +
             R"({"agente":"eco","agente":"eco","accion":"a","titulo":"t","antes":"a","despues":"d","verificado":true,"respaldo":"","reversible":true,"cuando":3})" "\n" +
             R"( {"extra":[1],"agente":"base","accion":"a","titulo":"t","antes":"a","despues":"d","verificado":false,"respaldo":"","reversible":true,"cuando":4} )" "\r\n" +
             linea("david", 0));
    const auto e = historial::leer(dir);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].agente, "david");  // last line of the file first, whatever its time
    EXPECT_EQ(e[1].agente, "base");
    EXPECT_EQ(e[2].agente, "cuadro");

    // One newest line per agent, agents in byte order.
    const auto ordenado = ultimos(dir);
    // Parsing into Json sorts the keys, so u only serves for lookups; the order has to be checked
    // on ordenado itself.
    const Json u = Json::parse(ordenado.dump());
    std::vector<std::string> claves;
    for (auto& [k, v] : ordenado.items()) claves.push_back(k);
    EXPECT_EQ(claves, (std::vector<std::string>{"base", "cuadro", "david"}));
    EXPECT_EQ(u["base"]["cuando"], 4);
    EXPECT_EQ(listar(dir, "cuadro").size(), 1u);
    EXPECT_TRUE(listar(dir, "eco").empty());
}

TEST_F(Historial, SoloLasUltimas500) {
    std::string texto;
    // With 620 lines the oldest 120 (times 0 to 119) drop out, and the eco ones end at 99.
    // Filtering by agent before applying the limit would still find them.
    for (int i = 0; i < 620; ++i) texto += linea(i < 100 ? "eco" : "cuadro", i) + "\n";
    escribir(texto);
    const auto e = historial::leer(dir);
    ASSERT_EQ(e.size(), 500u);
    EXPECT_EQ(e.front().cuando, 619u);
    EXPECT_EQ(e.back().cuando, 120u);
    // The eco lines are all older than the newest 500.
    EXPECT_TRUE(listar(dir, "eco").empty());
}

// A history past the read cap used to read as empty.
TEST_F(Historial, MasAllaDelTopeDaLasUltimas) {
    const std::string relleno(1u << 20, 'x');
    std::string texto;
    // The shift rounds down to whole MiB and the extra one takes the file past the cap. The filler
    // is not JSON, so only the two lines at the end count.
    for (std::size_t i = 0; i < (lib::kTopeLectura >> 20) + 1; ++i) texto += relleno + "\n";
    texto += linea("cuadro", 7) + "\n" + linea("david", 8) + "\n";
    escribir(texto);
    const auto e = historial::leer(dir);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].cuando, 8u);
    EXPECT_EQ(e[1].cuando, 7u);
}

TEST_F(Historial, OchoHilosNoMezclanSusLineas) {
    std::vector<std::thread> hilos;
    for (int h = 0; h < 8; ++h)
        hilos.emplace_back([this, h] {
            for (int i = 0; i < 200; ++i) {
                Recibo r = recibo("obs.cambiar_escena", static_cast<std::uint64_t>(h * 1000 + i));
                r.antes = std::string(300 + h * 37, 'a' + h);  // lines of different lengths
                // A failed ASSERT here only leaves this thread's lambda; the others go on, and the
                // totals below fall short.
                ASSERT_TRUE(anotar(dir, r).ok());
            }
        });
    for (auto& h : hilos) h.join();
    // Goes through the raw file because historial::leer stops at 500 entries and would hide most
    // of the 1600.
    const std::string texto = *lib::leer_archivo(archivo(dir));
    std::size_t lineas = 0, buenas = 0, inicio = 0;
    while (inicio < texto.size()) {
        const auto fin = texto.find('\n', inicio);
        // Stopping here matters: npos + 1 wraps to 0, and the loop would start over forever.
        ASSERT_NE(fin, std::string::npos);
        ++lineas;
        buenas += leer_entrada(std::string_view(texto).substr(inicio, fin - inicio)).has_value();
        inicio = fin + 1;
    }
    EXPECT_EQ(lineas, 1600u);
    EXPECT_EQ(buenas, 1600u);
}

}  // namespace unidad_obs_acciones_historial_test
