#pragma once
// What may be written into Streamlabs Desktop: the same closed table as OBS
// (obs/reglas_ajustes.hpp), since a Streamlabs source is an OBS source with
// OBS's kinds and settings. A call that creates a source or writes its
// settings passes it on its kind and settings, whoever built the call (a
// plan the model wrote, a stored plan, an undo); a call that opens a file or
// writes settings in a shape the table cannot judge never goes. The client
// asks this before a byte leaves for the pipe.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace streamlabs {

// Nothing when the call may go to Streamlabs Desktop; why not otherwise, in
// the streamer's words (the client says it is not sending it, with this).
std::optional<std::string> revisar_llamada(std::string_view metodo, const std::vector<nlohmann::json>& args);

// The kind and settings a call that creates a source writes (the kind empty
// and the settings null when the call creates none).
struct FuenteNueva {
    std::string tipo;
    nlohmann::json ajustes;
};
std::optional<FuenteNueva> fuente_nueva(std::string_view metodo, const std::vector<nlohmann::json>& args);

}  // namespace streamlabs
