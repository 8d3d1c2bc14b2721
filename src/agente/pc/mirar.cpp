#include "agente/pc/mirar.hpp"

#include "guardas/juego.hpp"
#include "programas/descubrir.hpp"
#include "winget/winget.hpp"

namespace agente::pc {

namespace {

// Reads whose part of the program this build does not have yet.
constexpr std::string_view TODAVIA_NO = "No pude mirarlo: esa lectura de Windows todavía no está en esta versión de david.";

guardas::CacheJuego& cache_juego() {
    static guardas::CacheJuego cache;
    return cache;
}

std::string unir(const std::vector<std::string>& v, std::string_view sep) {
    std::string o;
    for (const auto& s : v) {
        if (!o.empty()) o += sep;
        o += s;
    }
    return o;
}

std::string leer_programas() {
    const auto lista = programas::listar_instalados();
    std::vector<std::string> nombres;
    for (std::size_t i = 0; i < lista.size() && i < 80; ++i) nombres.push_back(lista[i].nombre);
    return std::to_string(lista.size()) + " programas que sé abrir: " + unir(nombres, ", ");
}

Lectura buscar_programa(std::string_view consulta) {
    auto r = winget::buscar(consulta);
    if (!r) return {r.error(), {}};
    if (r->empty()) return {"winget no encontró nada con «" + std::string(consulta) + "»", {}};
    Lectura l;
    std::vector<std::string> lineas;
    for (const auto& p : *r) {
        lineas.push_back("- " + p.nombre + " — id " + p.id + " (versión " + p.version + ")");
        l.ids.push_back(p.id);
    }
    l.texto = unir(lineas, "\n");
    return l;
}

}  // namespace

std::string mirar_juego() {
    auto juego = guardas::juego_protegido(cache_juego());
    if (!juego) return "No hay ningún juego conocido abierto.";
    return "Hay un juego abierto: " + juego->nombre + (juego->antitrampas ? " (por su anticheat)" : "") +
           ". No se toca nada del juego.";
}

Lectura mirar(std::string_view que, std::string_view consulta) {
    if (que == "juego") return {mirar_juego(), {}};
    if (que == "programas") return {leer_programas(), {}};
    if (que == "buscar_programa") return buscar_programa(consulta);
    for (auto nombre : LECTURAS_LIBRES)
        if (nombre == que) return {std::string(TODAVIA_NO), {}};
    std::string lista;
    for (auto nombre : LECTURAS_LIBRES) {
        if (!lista.empty()) lista += ", ";
        lista += nombre;
    }
    return {"No sé mirar «" + std::string(que) + "». Puedo mirar: " + lista, {}};
}

std::string mirar_con_permiso(std::string_view que) {
    static constexpr std::array<std::string_view, 8> CON_PERMISO = {
        "procesos_todos", "hardware", "red", "servicios", "registro_obs", "errores_windows", "arranque", "camaras"};
    for (auto nombre : CON_PERMISO)
        if (nombre == que) return std::string(TODAVIA_NO);
    return "No hay ninguna lectura «" + std::string(que) + "».";
}

}  // namespace agente::pc
