// The model reply's event-stream reader on replies of realistic size: 2,000
// replies of 2 to 40 KiB each (thinking, text and a tool call's input in
// deltas, pings), each fed in chunks of 1 to 16 KiB as the network hands them
// over, read whole (events cut out, parsed, blocks assembled, the result).
//
// The floor is the least any reader does with the same bytes: find each
// event's blank line and parse its data line as JSON. Prints MB/s of both and
// the ratio; the aim is at most 1.5x the floor (exits 1 above it).
//
//   build-bench/bench/bench_modelo_flujo [replies=2000] [runs=5]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "agente/proveedor/flujo.hpp"
#include "fakes/modelo/modelo_falso.hpp"
#include "soporte/medida.hpp"

using nlohmann::json;

namespace {

struct Respuesta {
    std::string cuerpo;
    std::vector<std::size_t> cortes;  // chunk ends
};

Respuesta una_respuesta(std::mt19937& azar) {
    const std::size_t tam = (2u << 10) + azar() % (38u << 10);
    std::string f = prueba::evento({{"type", "message_start"}, {"message", {{"model", "claude-haiku-5-5"}}}});
    f += prueba::evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "thinking"}, {"thinking", ""}}}});
    f += prueba::evento({{"type", "content_block_start"}, {"index", 1}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    f += prueba::evento({{"type", "content_block_start"},
                         {"index", 2},
                         {"content_block", {{"type", "tool_use"}, {"id", "t"}, {"name", "n"}, {"input", json::object()}}}});
    static const std::string palabras[] = {"escena ", "cámara ", "micrófono ", "«Juego» ", "bitrate ", "\"citas\" ", "línea\n"};
    bool abierto = false;
    while (f.size() < tam) {
        std::string trozo;
        const int n = 1 + static_cast<int>(azar() % 12);
        for (int i = 0; i < n; ++i) trozo += palabras[azar() % std::size(palabras)];
        switch (azar() % 8) {
            case 0:
                f += prueba::evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "thinking_delta"}, {"thinking", trozo}}}});
                break;
            case 1:
                f += prueba::evento({{"type", "content_block_delta"},
                                     {"index", 2},
                                     {"delta", {{"type", "input_json_delta"}, {"partial_json", abierto ? "x" : "[\""}}}});
                abierto = true;
                break;
            case 2: f += "event: ping\ndata: {\"type\": \"ping\"}\n\n"; break;
            default:
                f += prueba::evento({{"type", "content_block_delta"}, {"index", 1}, {"delta", {{"type", "text_delta"}, {"text", trozo}}}});
        }
    }
    f += prueba::evento({{"type", "content_block_delta"},
                         {"index", 2},
                         {"delta", {{"type", "input_json_delta"}, {"partial_json", abierto ? "\"]" : "[]"}}}});
    for (int i = 0; i < 3; ++i) f += prueba::evento({{"type", "content_block_stop"}, {"index", i}});
    f += prueba::evento({{"type", "message_delta"}, {"delta", {{"stop_reason", "end_turn"}}}, {"usage", {{"output_tokens", 9}}}});
    Respuesta r{std::move(f), {}};
    for (std::size_t p = 0; p < r.cuerpo.size();) {
        p += 1 + azar() % (16u << 10);
        r.cortes.push_back(std::min(p, r.cuerpo.size()));
    }
    return r;
}

// The floor's reader: events cut at their blank line, each data line parsed.
std::size_t solo_json(const Respuesta& r) {
    std::string buffer;
    std::size_t eventos = 0, desde = 0;
    for (std::size_t hasta : r.cortes) {
        buffer.append(r.cuerpo, desde, hasta - desde);
        desde = hasta;
        std::size_t inicio = 0;
        for (std::size_t fin; (fin = buffer.find("\n\n", inicio)) != std::string::npos; inicio = fin + 2) {
            const std::string_view e(buffer.data() + inicio, fin - inicio);
            const auto datos = e.find("data: ");
            if (datos == std::string_view::npos) continue;
            eventos += !json::parse(e.substr(datos + 6), nullptr, false).is_discarded();
        }
        buffer.erase(0, inicio);
    }
    return eventos;
}

}  // namespace

int main(int argc, char** argv) {
    auto numero = [&](int i, int defecto) {
        const int v = argc > i ? std::atoi(argv[i]) : 0;
        return v > 0 ? v : defecto;
    };
    const int n = numero(1, 2000);
    const int vueltas = numero(2, 5);

    std::mt19937 azar(7);
    std::vector<Respuesta> respuestas;
    std::size_t bytes = 0;
    for (int i = 0; i < n; ++i) {
        respuestas.push_back(una_respuesta(azar));
        bytes += respuestas.back().cuerpo.size();
    }

    // Alternating runs, so that bursts of load on the machine hit both alike.
    std::vector<double> lector, suelo;
    std::size_t texto = 0, eventos = 0;
    for (int v = 0; v < vueltas; ++v) {
        auto t = prueba::RelojMedida::now();
        for (const auto& r : respuestas) {
            agente::proveedor::LectorFlujo l;
            std::size_t desde = 0;
            for (std::size_t hasta : r.cortes) {
                if (auto error = l.anadir(std::string_view(r.cuerpo).substr(desde, hasta - desde))) {
                    std::fprintf(stderr, "error: %s\n", error->c_str());
                    return 1;
                }
                desde = hasta;
            }
            auto fin = l.acabar();
            if (!fin.ok()) {
                std::fprintf(stderr, "error: %s\n", fin.error().c_str());
                return 1;
            }
            texto += fin->texto.size();
        }
        lector.push_back(prueba::ms_desde(t));
        t = prueba::RelojMedida::now();
        for (const auto& r : respuestas) eventos += solo_json(r);
        suelo.push_back(prueba::ms_desde(t));
    }
    const double mb = static_cast<double>(bytes) / (1 << 20);
    const double ml = prueba::mediana(lector), ms = prueba::mediana(suelo);
    std::printf("flujo del modelo: %d respuestas de 2 a 40 KiB (%s MB) en trozos de 1 a 16 KiB; texto %zu, eventos %zu\n",
                n, prueba::num(mb, 1).c_str(), texto / static_cast<std::size_t>(vueltas),
                eventos / static_cast<std::size_t>(vueltas));
    std::printf("  lector: %s MB/s; suelo: %s MB/s (mediana de %d)\n", prueba::num(mb / (ml / 1000.0), 1).c_str(),
                prueba::num(mb / (ms / 1000.0), 1).c_str(), vueltas);
    return prueba::veredicto_proporcion("flujo del modelo, 2000 respuestas", ml, ms, "cortar eventos y leer su JSON", 1.5)
               ? 0
               : 1;
}
