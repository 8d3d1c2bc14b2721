#pragma once
// Calls a studio command the way the dispatcher does: arguments read by the
// command's own readers first, then the body on the test's event loop.

#include <gtest/gtest.h>

#include "estudio/comandos.hpp"
#include "lib/despacho.hpp"
#include "soporte/tarea.hpp"

namespace unidad {

class ComandosEstudio {
public:
    ComandosEstudio() {
        prueba::asegurar_aplicacion();
        estudio::registrar(tabla_);
    }
    lib::Respuesta llamar(const std::string& comando, nlohmann::json args = nlohmann::json::object()) {
        const auto* c = tabla_.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        if (!c) return lib::rechazo("sin comando");
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        if (!leidos.ok()) return lib::rechazo(leidos.error());
        return prueba::correr(c->asincrono(lib::Llamada{comando, *leidos, &estados_}));
    }
    static std::string texto(const lib::Respuesta& r) { return r.ok() ? r->dump() : r.error().get<std::string>(); }

private:
    lib::Tabla tabla_;
    lib::Estados estados_;
};

}  // namespace unidad
