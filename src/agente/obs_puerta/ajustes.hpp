#pragma once
// What settings a plan step may write into an OBS source or filter. The model
// writes these values, so they are held to a list per kind of source and per
// kind of filter (a setting not on its kind's list is refused, and so is a
// kind not on the lists), paths must be absolute paths on this machine
// (never a network share, a device or a path that climbs out with ".."),
// addresses only http or https, and no filter that loads a plugin.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace agente::obs_puerta {

// Nothing when `ajustes` may be written into a source of kind `tipo`; the
// refusal otherwise. An empty `tipo` (unknown yet: the plan does not say which
// source it is) checks against every kind's list together; the step checks
// again with the real kind before it sends.
std::optional<std::string> revisar_ajustes_entrada(std::string_view tipo, const nlohmann::json& ajustes);
// The same for a filter of kind `tipo`.
std::optional<std::string> revisar_ajustes_filtro(std::string_view tipo, const nlohmann::json& ajustes);
// Settings of a scene transition (a stinger names a media file).
std::optional<std::string> revisar_ajustes_transicion(const nlohmann::json& ajustes);

// An absolute path on this machine: "/…" or "X:\…" (or "X:/…"), without "..",
// a network share ("\\host\…", "//…"), a device or namespace path ("\\?\…",
// "\\.\…", "/dev/…", "CON", "NUL", "COM1", …) or control characters.
bool ruta_local(std::string_view ruta);

}  // namespace agente::obs_puerta
