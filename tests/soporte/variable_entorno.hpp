#pragma once
// Sets (or unsets, with nullopt) an environment variable for the life of the
// object, and puts back what was there before.

#include <cstdlib>
#include <optional>
#include <string>

#include "soporte/poner_variable.hpp"

namespace prueba {

class VariableEntorno {
public:
    VariableEntorno(const char* nombre, std::optional<std::string> valor) : nombre_(nombre) {
        antes_ = leer_variable(nombre);
        poner_variable(nombre_, valor);
    }
    ~VariableEntorno() { poner_variable(nombre_, antes_); }
    VariableEntorno(const VariableEntorno&) = delete;
    VariableEntorno& operator=(const VariableEntorno&) = delete;

private:
    const char* nombre_;
    std::optional<std::string> antes_;
};

}  // namespace prueba
