#include "agente/pc/inicio.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "agente/pc/ayudantes.hpp"
#include "decisor/texto.hpp"
#include "plataforma/registro.hpp"

namespace agente::pc {

namespace {

using nlohmann::json;

// The approval record: first byte 2 lets the program start, 3 stops it; the
// rest stays zero.
std::string registro_aprobacion(bool activar) {
    std::string bytes(12, '\0');
    bytes[0] = activar ? '\x02' : '\x03';
    return bytes;
}

constexpr std::string_view HEX_ACTIVADO = "020000000000000000000000";
constexpr std::string_view HEX_DESACTIVADO = "030000000000000000000000";

std::string unir(const std::vector<std::string>& textos, std::string_view separador) {
    std::string s;
    for (const auto& t : textos) {
        if (!s.empty()) s += separador;
        s += t;
    }
    return s;
}

lib::Resultado<void> aprobar_del_usuario(const ProgramaInicio& p, bool activar) {
    const auto clave_aprobacion = clave_aprobados(p.origen);
    if (auto clave = abrir_clave_hkcu(clave_aprobacion); !clave) return lib::falla(clave.error());
    auto escrito = plataforma::registro_del_sistema().escribir(plataforma::Raiz::UsuarioActual, clave_aprobacion,
                                                               p.aprobacion(), plataforma::ValorRegistro::binario(
                                                                                   registro_aprobacion(activar)));
    if (!escrito) return lib::falla(escrito.error().texto);
    return {};
}

// A value name goes to reg.exe as an argument of its own. Names that could be
// read as something else (a quote, a trailing backslash, control characters,
// or a leading switch sign) are refused here, before any command exists.
bool nombre_para_reg(std::string_view programa) {
    return !programa.empty() && programa.front() != '/' && programa.front() != '-' &&
           argumento_seguro_para_reg(programa);
}

lib::Resultado<void> aprobar_de_maquina(const ProgramaInicio& p, bool activar) {
    if (!nombre_para_reg(p.aprobacion()))
        return lib::falla(
            "su nombre tiene comillas, caracteres de control, una barra invertida al final o una barra o un guion "
            "al principio, y así no se lo paso a Windows");
    return reg_elevado({"add", "HKLM\\" + std::string(clave_aprobados(p.origen)), "/v", p.aprobacion(), "/t",
                        "REG_BINARY", "/d", std::string(activar ? HEX_ACTIVADO : HEX_DESACTIVADO), "/f"});
}

struct Hechos {
    std::vector<CambioInicio> anteriores;  // listed name, state before
    std::vector<std::string> errores;
    std::vector<std::string> nombres;  // every start-up program, in list order
};

Hechos aplicar(const std::vector<CambioInicio>& pedidos) {
    Hechos h;
    const auto programas = programas_de_inicio();
    for (const auto& p : programas) h.nombres.push_back(p.nombre);
    for (const auto& pedido : pedidos) {
        // A request that says where the program is (the list's switches, an
        // undo) is resolved among the programs from there alone.
        std::vector<const ProgramaInicio*> de_ahi;
        std::vector<std::string> nombres;
        for (const auto& p : programas)
            if (pedido.origen.empty() || nombre_origen(p) == pedido.origen) {
                de_ahi.push_back(&p);
                nombres.push_back(p.nombre);
            }
        const auto nombre = decisor::resolver_nombre(pedido.programa, nombres);
        if (!nombre) {
            h.errores.push_back("no encuentro «" + pedido.programa + "»");
            continue;
        }
        // The current user's program comes first in the list, so it is the
        // one switched when both hives hold the same name.
        const auto& programa =
            **std::find_if(de_ahi.begin(), de_ahi.end(), [&](const auto* p) { return p->nombre == *nombre; });
        const auto hecho = programa.de_maquina ? aprobar_de_maquina(programa, pedido.activar)
                                               : aprobar_del_usuario(programa, pedido.activar);
        if (!hecho)
            h.errores.push_back("«" + programa.nombre + "»: " + hecho.error());
        else
            h.anteriores.push_back({programa.nombre, programa.activado, std::string(nombre_origen(programa))});
    }
    return h;
}

lib::Resultado<ResultadoPc> responder(const Hechos& h, std::string frase, bool con_inverso) {
    if (h.anteriores.empty())
        return lib::falla("No cambié nada: " + unir(h.errores, "; ") +
                          ". Los programas de inicio son: " + unir(h.nombres, ", "));
    ResultadoPc r;
    r.texto = std::move(frase);
    if (!h.errores.empty()) r.texto += "; " + unir(h.errores, "; ");
    if (con_inverso) r.inverso = inverso_inicio(h.anteriores);
    return r;
}

}  // namespace

lib::Resultado<ResultadoPc> cambiar_inicio(const json& argumentos, bool activar) {
    auto nombres = nombres_de_programas(argumentos);
    if (!nombres) return lib::falla(nombres.error());
    auto pedidos = con_estado(*nombres, activar);
    if (const auto origen = texto_argumento(argumentos, "origen"))
        for (auto& p : pedidos) p.origen = *origen;
    const auto h = aplicar(pedidos);
    const bool varios = h.anteriores.size() > 1;
    const std::string verbo = activar ? (varios ? "arrancan" : "arranca") : (varios ? "ya no arrancan" : "ya no arranca");
    return responder(h, lista_con_y(solo_nombres(h.anteriores)) + " " + verbo + " con Windows", true);
}

lib::Resultado<ResultadoPc> volver_inicio(const json& argumentos) {
    const auto h = aplicar(leer_cambios(argumentos));
    return responder(h, lista_con_y(solo_nombres(h.anteriores)) + " como estaban", false);
}

}  // namespace agente::pc
