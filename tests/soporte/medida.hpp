#pragma once
// Timing helpers of the benchmarks: wall time since a moment and a thread's
// processor time, in milliseconds,
// the median of a run's samples, and the verdict line every benchmark ends
// with (what it measured, its floor, the ratio and the aim), which
// scripts/bench.sh collects.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

namespace prueba {

using RelojMedida = std::chrono::steady_clock;

inline double ms_desde(RelojMedida::time_point t) {
    return std::chrono::duration<double, std::milli>(RelojMedida::now() - t).count();
}

// The processor time this thread has used, in milliseconds: what a piece of
// work costs whether or not another program shares its core (a wall clock
// counts the other program's turns too, once the work outlasts one turn).
inline double ms_cpu_del_hilo() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The value at fraction `q` (0…1) of the sorted samples.
inline double cuantil(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// A number with a decimal point whatever the locale (Qt sets the user's).
inline std::string num(double v, int decimales = 2) {
    char b[64];
    auto [p, ec] = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimales);
    return ec == std::errc() ? std::string(b, p) : std::string("?");
}

// "VEREDICTO <que>: <medida> <unidad>, suelo <suelo> <unidad> (<de_que>),
// proporción <r>x, objetivo ≤ <aim>x: cumple|NO cumple". True when met.
inline bool veredicto_proporcion(std::string_view que, double medida, double suelo, std::string_view de_que,
                                 double objetivo, std::string_view unidad = "ms") {
    const double r = suelo > 0 ? medida / suelo : 0.0;
    const bool cumple = suelo > 0 && r <= objetivo;
    std::printf("VEREDICTO %.*s: %s %.*s, suelo %s %.*s (%.*s), proporción %sx, objetivo ≤ %sx: %s\n",
                static_cast<int>(que.size()), que.data(), num(medida, 3).c_str(), static_cast<int>(unidad.size()),
                unidad.data(), num(suelo, 3).c_str(), static_cast<int>(unidad.size()), unidad.data(),
                static_cast<int>(de_que.size()), de_que.data(), num(r, 3).c_str(), num(objetivo, 2).c_str(),
                cumple ? "cumple" : "NO cumple");
    std::fflush(stdout);
    return cumple;
}

// For an aim in absolute terms (the floor, when there is one, is printed
// beside it): "VEREDICTO <que>: <medida> <unidad>, suelo …, proporción al
// objetivo <r>x, objetivo ≤ <aim> <unidad>: …". `suelo` < 0: none measured.
inline bool veredicto_limite(std::string_view que, double medida, double suelo, std::string_view de_que,
                             double objetivo, std::string_view unidad = "ms", bool mayor_es_mejor = false) {
    const bool cumple = mayor_es_mejor ? medida >= objetivo : medida <= objetivo;
    const std::string suelo_txt =
        suelo < 0 ? std::string("ninguno") : num(suelo, 3) + " " + std::string(unidad) + " (" + std::string(de_que) + ")";
    const double r = mayor_es_mejor ? (medida > 0 ? objetivo / medida : 0.0) : (objetivo > 0 ? medida / objetivo : 0.0);
    const std::string r_txt = objetivo > 0 ? num(r, 3) + "x" : std::string("—");
    std::printf("VEREDICTO %.*s: %s %.*s, suelo %s, proporción al objetivo %s, objetivo %s %s %.*s: %s\n",
                static_cast<int>(que.size()), que.data(), num(medida, 3).c_str(), static_cast<int>(unidad.size()),
                unidad.data(), suelo_txt.c_str(), r_txt.c_str(), mayor_es_mejor ? "≥" : "≤", num(objetivo, 3).c_str(),
                static_cast<int>(unidad.size()), unidad.data(), cumple ? "cumple" : "NO cumple");
    std::fflush(stdout);
    return cumple;
}

}  // namespace prueba
