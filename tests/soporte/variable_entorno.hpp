#pragma once
// Sets (or unsets, with nullopt) an environment variable for the life of the
// object, and puts back what was there before.

#include <cstdlib>
#include <optional>
#include <string>

namespace prueba {

class VariableEntorno {
public:
    VariableEntorno(const char* nombre, std::optional<std::string> valor) : nombre_(nombre) {
        if (const char* v = std::getenv(nombre)) antes_ = v;
        poner(valor);
    }
    ~VariableEntorno() { poner(antes_); }
    VariableEntorno(const VariableEntorno&) = delete;
    VariableEntorno& operator=(const VariableEntorno&) = delete;

private:
    void poner(const std::optional<std::string>& valor) {
        if (valor)
            ::setenv(nombre_, valor->c_str(), 1);
        else
            ::unsetenv(nombre_);
    }

    const char* nombre_;
    std::optional<std::string> antes_;
};

}  // namespace prueba
