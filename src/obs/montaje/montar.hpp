#pragma once
// Mounting a set-up plan in OBS: it creates the plan's scenes and sources next
// to what is already there (never touching it), places every source for the
// real canvas, leaves out what this OBS cannot do, reads the result back and
// stores the montage record, which is the way back. A refusal half-way takes
// away again what was created; what could not be taken away is named and kept
// in a record, so that an undo can finish the job.
//
// The caller holds the OBS connection lock for the whole run.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/error.hpp"
#include "obs/montaje/nombres.hpp"
#include "obs/montaje/plan.hpp"
#include "obs/montaje/registro.hpp"

namespace obs::montaje {

namespace textos {
inline constexpr std::string_view NO_SE_PUDO_MONTAR =
    "No se pudo montar el directo y se quitó lo que ya se había creado: ";
inline constexpr std::string_view NO_SE_PUDO_MONTAR_QUEDAN = "No se pudo montar el directo: ";
inline constexpr std::string_view NADA_QUE_MONTAR = "No he montado nada en OBS: ";
inline constexpr std::string_view MONTADO_SIN_REGISTRO = "El directo se montó, pero no se pudo guardar con qué deshacerlo (";
}  // namespace textos

// Every scene name, then every input name; the error of a failed read.
QCoro::Task<ResultadoObs<std::vector<std::string>>> nombres_ocupados(Canal& canal);

// Steps through the `inputs` of a GetInputList answer from `i` on: the next
// input name of kind "dshow_input" (elements without a text name skipped).
std::optional<std::string> siguiente_camara(const nlohmann::json& inputs, std::size_t& i);

// A 1920 × 1080 transform for a canvas of `ancho` × `alto`: positions and
// bounds scaled (not made whole; a non-finite product is null), every other
// key as it was. None: the whole canvas. A non-object is returned as it is.
nlohmann::json transformacion_escalada(const std::optional<nlohmann::json>& t, double ancho, double alto);

std::string mostrar_error_obs(const ErrorObs& error);

// Where a mounting has got to: after each scene is in place.
struct AvanceMontaje {
    std::size_t hechas = 0;  // scenes in place so far
    std::size_t total = 0;   // scenes of the plan
    std::string escena;      // the name the last one got in OBS
};
using AvisoMontaje = std::function<void(const AvanceMontaje&)>;

// Carries `plan` out in OBS and stores its record in `carpeta` as
// "montaje-<cuando>.json" (or the next free "-2" name). A refusal half-way
// removes what was created; when some of it stays, the partial record is
// stored too and the error names what stayed and the record to undo it with.
QCoro::Task<ResultadoObs<Montaje>> montar(Canal& canal, std::filesystem::path carpeta, PlanMontaje plan,
                                          std::uint64_t cuando, AvisoMontaje aviso = {});

}  // namespace obs::montaje
