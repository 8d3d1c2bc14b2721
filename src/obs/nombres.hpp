#pragma once
// Names for what david creates in OBS: never the name of something the user
// already has. Scene building, the microphone chain and every other writer
// into OBS share this one rule.

#include <string>
#include <vector>

namespace obs {

// `nombre` when no taken name equals it (byte for byte); else the first of
// "<nombre> (david)", "<nombre> (david 2)", "<nombre> (david 3)", … that is free.
std::string nombre_libre(const std::string& nombre, const std::vector<std::string>& tomados);

}  // namespace obs
