// The model reply's event-stream reader on a long stream: about 50 MB of
// events (text deltas, thinking, tool input fragments, pings) fed in chunks
// of random sizes between 1 and 64 KiB, as the network hands them over.
// Prints MB/s for the whole reading (cutting events out, parsing, assembling
// blocks), the median of a few runs, and the largest event, which bounds the
// reader's buffer.
//
//   build/bench/bench_modelo_flujo [megabytes=50] [runs=5]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "agente/proveedor/flujo.hpp"
#include "fakes/modelo/modelo_falso.hpp"
#include "soporte/medida.hpp"

using nlohmann::json;

int main(int argc, char** argv) {
    auto numero = [&](int i, int defecto) {
        const int v = argc > i ? std::atoi(argv[i]) : 0;
        return v > 0 ? v : defecto;
    };
    const std::size_t megas = static_cast<std::size_t>(numero(1, 50));
    const int vueltas = numero(2, 5);

    std::mt19937 azar(7);
    std::string flujo = prueba::evento({{"type", "message_start"}, {"message", {{"model", "claude-haiku-5-5"}}}});
    flujo += prueba::evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "thinking"}, {"thinking", ""}}}});
    flujo += prueba::evento({{"type", "content_block_start"}, {"index", 1}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    flujo += prueba::evento({{"type", "content_block_start"},
                             {"index", 2},
                             {"content_block", {{"type", "tool_use"}, {"id", "t"}, {"name", "n"}, {"input", json::object()}}}});
    const std::string palabras[] = {"escena ", "cámara ", "micrófono ", "«Juego» ", "bitrate ", "\"citas\" ", "línea\n"};
    std::size_t mayor = 0;
    std::size_t tool = 0;
    flujo.reserve(megas << 20);
    while (flujo.size() < (megas << 20)) {
        std::string trozo;
        const int n = 1 + static_cast<int>(azar() % 12);
        for (int i = 0; i < n; ++i) trozo += palabras[azar() % std::size(palabras)];
        std::string e;
        switch (azar() % 8) {
            case 0: e = prueba::evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "thinking_delta"}, {"thinking", trozo}}}}); break;
            case 1:
                e = prueba::evento({{"type", "content_block_delta"},
                                    {"index", 2},
                                    {"delta", {{"type", "input_json_delta"}, {"partial_json", tool++ == 0 ? "[\"" : "x"}}}});
                break;
            case 2: e = "event: ping\ndata: {\"type\": \"ping\"}\n\n"; break;
            default: e = prueba::evento({{"type", "content_block_delta"}, {"index", 1}, {"delta", {{"type", "text_delta"}, {"text", trozo}}}});
        }
        mayor = std::max(mayor, e.size());
        flujo += e;
    }
    flujo += prueba::evento({{"type", "content_block_delta"}, {"index", 2}, {"delta", {{"type", "input_json_delta"}, {"partial_json", "\"]"}}}});
    for (int i = 0; i < 3; ++i) flujo += prueba::evento({{"type", "content_block_stop"}, {"index", i}});
    flujo += prueba::evento({{"type", "message_delta"}, {"delta", {{"stop_reason", "end_turn"}}}, {"usage", {{"output_tokens", 9}}}});

    std::vector<std::size_t> cortes;
    for (std::size_t p = 0; p < flujo.size();) {
        p += 1 + azar() % (64u << 10);
        cortes.push_back(std::min(p, flujo.size()));
    }

    std::vector<double> tiempos;
    std::size_t texto = 0;
    for (int v = 0; v < vueltas; ++v) {
        const auto t = prueba::RelojMedida::now();
        agente::proveedor::LectorFlujo lector;
        std::size_t desde = 0;
        for (std::size_t hasta : cortes) {
            if (auto error = lector.anadir(std::string_view(flujo).substr(desde, hasta - desde))) {
                std::fprintf(stderr, "error: %s\n", error->c_str());
                return 1;
            }
            desde = hasta;
        }
        auto r = lector.acabar();
        tiempos.push_back(prueba::ms_desde(t));
        if (!r.ok()) {
            std::fprintf(stderr, "error: %s\n", r.error().c_str());
            return 1;
        }
        texto = r->texto.size();
    }
    const double mb = static_cast<double>(flujo.size()) / (1 << 20);
    const double ms = prueba::mediana(tiempos);
    std::printf("flujo del modelo: %.1f MB en %zu trozos de 1 a 64 KiB, mayor evento %zu bytes, texto %zu bytes\n", mb,
                cortes.size(), mayor, texto);
    std::printf("  %.1f ms (mediana de %d): %.1f MB/s\n", ms, vueltas, mb / (ms / 1000.0));
    return 0;
}
