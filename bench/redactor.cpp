// The redactor on 1 MB of text of several shapes, against two floors that
// copy the same bytes: a plain std::string copy (memcpy) and a loop that
// appends them one by one to a reserved string (what any pass that looks at
// each byte costs at least). The shapes: ordinary log and chat lines in
// Spanish; the same with a line that gives a secret now and then; lines of
// which one in four names a secret (each such line is read word by word);
// "pin." repeated (a soft keyword again and again in one piece) and "x"
// followed by "eyJ" repeated (the start of a JSON Web Token again and
// again), which once cost the square of their length; and ordinary text
// again with 20 secrets held, as the running program holds them (each
// character looked up among their pieces). The aims, for ordinary text, with
// and without secrets held, and the two repeated shapes: at most 5× the byte
// loop, the floor of any pass that has to look at every byte (a memcpy moves
// 1 MB in a fiftieth of a millisecond without looking at any; its ratio is
// printed beside it), and each
// repeated shape at most 5× the ordinary text of the same size (the cost grows
// with the length alone, not with what repeats in it). Lines that give or name
// a secret are read word by word: their times are printed, with no aim. The
// redactor and its floors take turns over 41 rounds and each one's
// quickest run counts, so that a machine busy for a moment does not decide a
// ratio; the time counted is the processor's, not the wall's.
//
// Then every destination's path over the same megabyte with 20 secrets held,
// each against the byte loop with an aim of at most 5×: the file
// (redactar, the whole text), the model and the conversation file (the
// streamer's messages, a line each, as one conversation), the tools'
// answers for the model (sin_secretos_conocidos), the photo of OBS
// (redactar_propio), the error log (a line at a time) and the front-end and
// decision logs (the start of each line); and a text whose lines point at
// their value in the next one («es la siguiente») now and then. Exits 1
// when an aim is missed.
//
//   build-bench/bench/bench_redactor   (built without DAVID_O1_PRUEBAS to measure
//   what a streamer runs)

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "lib/redactor.hpp"
#include "soporte/medida.hpp"

namespace {

constexpr std::size_t MEGA = 1u << 20;

std::string hasta_un_mega(std::string_view inicio, std::string_view trozo) {
    std::string t(inicio);
    while (t.size() + trozo.size() <= MEGA) t += trozo;
    return t;
}

// The fewest milliseconds of processor time each of `fs` took over `rondas`
// rounds, every round running each once in turn: a machine whose clock slows
// down or speeds up half way weighs on all of them alike, another program's
// turns on the same core are not counted, and the least disturbed run of each
// is what it costs.
template <class... F>
std::vector<double> medir(int rondas, F... fs) {
    std::vector<double> mejor(sizeof...(fs), 1e300);
    for (int r = 0; r < rondas; ++r) {
        std::size_t i = 0;
        (
            [&] {
                const double t = prueba::ms_cpu_del_hilo();
                fs();
                mejor[i] = std::min(mejor[i], prueba::ms_cpu_del_hilo() - t);
                ++i;
            }(),
            ...);
    }
    return mejor;
}

constexpr std::string_view ORDINARIO =
    "1700000123 [ventana] v0.3.7 No pude conectar con OBS: tiempo agotado (intento 3 de 5)\n"
    "Cambié la escena a «Juego» y bajé el micro a −10 dB; se puede deshacer desde el historial.\n"
    "¿por qué se ve pixelado el stream? el bitrate está en 6000 kbps y la CPU al 80 %\n"
    "Guardé una copia de la colección «Directo» antes de cambiar las fuentes de la escena.\n";

std::string con_secretos() {
    std::string bloque;
    for (int i = 0; i < 10; ++i) bloque += ORDINARIO;
    bloque += "mi contraseña de obs es Gato.Azul-2024, no se la digas a nadie\n";
    return hasta_un_mega("", bloque);
}

std::vector<std::string> lineas_de(const std::string& texto) {
    std::vector<std::string> lineas;
    for (std::size_t i = 0; i < texto.size();) {
        const std::size_t j = std::min(texto.find('\n', i), texto.size());
        lineas.push_back(texto.substr(i, j - i));
        i = j + 1;
    }
    return lineas;
}

std::string con_la_siguiente() {
    std::string bloque;
    for (int i = 0; i < 10; ++i) bloque += ORDINARIO;
    bloque += "mi clave de emisión es la siguiente\nGirasol Dorado 2024\n";
    return hasta_un_mega("", bloque);
}

// Every path with the secrets held, against the byte loop over the same bytes.
bool cada_camino(const std::vector<std::string>& guardados) {
    lib::olvidar_secretos();
    for (std::size_t i = 0; i < guardados.size(); ++i) lib::fijar_secreto("bench." + std::to_string(i), guardados[i]);
    const std::vector<std::string> conocidos = lib::secretos_conocidos();
    bool cumple = true;
    for (const auto& [nombre, texto] : {std::pair<const char*, std::string>{"texto ordinario", hasta_un_mega("", ORDINARIO)},
                                        {"texto con un secreto cada 40 líneas", con_secretos()},
                                        {"texto con «es la siguiente» y su valor cada 40 líneas", con_la_siguiente()}}) {
        const std::vector<std::string> lineas = lineas_de(texto);
        std::size_t largo = 0;
        const struct {
            const char* camino;
            std::function<void()> f;
        } caminos[] = {
            {"archivo", [&] { largo += lib::redactar(texto, conocidos).size(); }},
            {"modelo y conversación", [&] { largo += lib::redactar_conversacion(lineas, conocidos).size(); }},
            {"respuestas para el modelo", [&] { largo += lib::sin_secretos_conocidos(texto, conocidos).size(); }},
            {"foto de OBS", [&] { largo += lib::redactar_propio(texto, conocidos).size(); }},
            {"registro de errores",
             [&] {
                 for (const std::string& l : lineas) largo += lib::redactar_linea_de_registro(l, 1000).size();
             }},
            {"bitácora", [&] {
                 for (const std::string& l : lineas) largo += lib::redactar_inicio(l, 1000).size();
             }},
        };
        for (const auto& c : caminos) {
            const auto t = medir(
                11, c.f, [&] {
                    std::string copia;
                    copia.reserve(texto.size());
                    for (char b : texto) copia.push_back(b);
                    largo += copia.size();
                });
            cumple = prueba::veredicto_proporcion(std::string(c.camino) + ", 1 MB de " + nombre + " con 20 secretos guardados",
                                                  t[0], t[1], "los mismos bytes copiados uno a uno", 5.0) &&
                     cumple;
        }
        std::printf("(%zu)\n", largo);
    }
    lib::olvidar_secretos();
    return cumple;
}

}  // namespace

int main() {
    // What the program holds while it runs: the OBS password in use, tokens
    // and keys, and the values typed lately.
    std::vector<std::string> guardados = {"gato azul con sombrero", "Tortuga-Roja-1111",
                                          "sk-ant-api03-AbCdEfGhIjKlMnOpQrStUv", "sdk_q3Zf8Jk2mP0xWb7Yc1Nv5Lr9Ta4Hs6Ge2Ud8Kw3Oi0"};
    for (int i = 0; i < 16; ++i) guardados.push_back("probada-" + std::to_string(1000 + i * 37) + "-Xq");
    const struct {
        const char* nombre;
        std::string texto;
        bool repetida = false;
        bool con_objetivo = true;
        const std::vector<std::string>* conocidos = nullptr;
    } formas[] = {
        {"texto ordinario", hasta_un_mega("", ORDINARIO)},
        {"texto ordinario con un secreto cada 40 líneas", con_secretos(), false, false},
        {"líneas que nombran un secreto, una de cada cuatro",
         hasta_un_mega("", std::string(ORDINARIO.substr(0, ORDINARIO.rfind('\n', ORDINARIO.size() - 2) + 1)) +
                               "el token de la alerta no sale en pantalla, ¿lo miras? mi clave del wifi es otra cosa\n"),
         false, false},
        {"«pin.» repetido", hasta_un_mega("", "pin."), true},
        {"«x» y «eyJ» repetido", hasta_un_mega("x", "eyJ"), true},
        {"texto ordinario con 20 secretos guardados", hasta_un_mega("", ORDINARIO), false, true, &guardados},
    };
    bool cumple = true;
    double tiempo_ordinario = 0;
    for (const auto& f : formas) {
        std::size_t largo = 0;
        const auto t = medir(
            41, [&] { largo += lib::redactar(f.texto, f.conocidos ? *f.conocidos : std::vector<std::string>{}).size(); },
            [&] {
                std::string c(f.texto);
                largo += c.size();
            },
            [&] {
                std::string c;
                c.reserve(f.texto.size());
                for (char b : f.texto) c.push_back(b);
                largo += c.size();
            });
        const double redactar = t[0], copia = t[1], bucle = t[2];
        const double mb_s = redactar > 0 ? static_cast<double>(f.texto.size()) / MEGA / (redactar / 1000) : 0;
        std::printf("%s: %zu bytes, redactados en %s ms (%s MB/s), copiados en %s ms (%s× la copia), "
                    "byte a byte en %s ms (%s× el bucle) (%zu)\n",
                    f.nombre, f.texto.size(), prueba::num(redactar, 3).c_str(), prueba::num(mb_s, 0).c_str(),
                    prueba::num(copia, 3).c_str(), prueba::num(copia > 0 ? redactar / copia : 0, 0).c_str(),
                    prueba::num(bucle, 3).c_str(), prueba::num(bucle > 0 ? redactar / bucle : 0, 2).c_str(), largo);
        if (f.con_objetivo)
            cumple = prueba::veredicto_proporcion(std::string("redactar 1 MB de ") + f.nombre, redactar, bucle,
                                                  "los mismos bytes copiados uno a uno", 5.0) &&
                     cumple;
        if (tiempo_ordinario == 0) tiempo_ordinario = redactar;
        if (f.repetida)
            cumple = prueba::veredicto_proporcion(std::string("redactar 1 MB de ") + f.nombre, redactar, tiempo_ordinario,
                                                  "redactar 1 MB de texto ordinario", 5.0) &&
                     cumple;
    }
    cumple = cada_camino(guardados) && cumple;
    return cumple ? 0 : 1;
}
