#pragma once
// The eight catalogue actions that only look: the scenes, a scene's sources,
// the stream's health and its diagnosis, the pre-stream check, a snapshot
// taken on request, the studio section to open and the program search. One
// routine answers all of them with one tagged record, for the front end's
// cards and, through informe_texto.hpp, for the chat channels. No read writes
// a receipt or a history line.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "obs/chequeo.hpp"
#include "obs/estado.hpp"
#include "obs/lectura.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace chat {

namespace informe {
struct Escenas {
    obs::ListaEscenas lista;
};
struct Fuentes {
    std::string escena;  // as the request gave it
    std::vector<obs::FuenteLeida> fuentes;
};
struct Salud {
    obs::Salud salud;
};
struct Diagnostico {
    obs::Diagnostico diagnostico;
};
struct Respaldo {
    obs::respaldo::ResumenRespaldo resumen;
};
struct Chequeo {
    obs::Chequeo chequeo;
};
struct Estudio {
    std::string seccion;
};
// One row of a program search.
struct Programa {
    std::string nombre, id, version, origen;
};
struct Programas {
    std::string consulta;  // as the request gave it, not trimmed
    std::vector<Programa> encontrados;
};
struct Fallo {
    std::string motivo;
};
}  // namespace informe

using Informe = std::variant<informe::Escenas, informe::Fuentes, informe::Salud, informe::Diagnostico,
                             informe::Respaldo, informe::Chequeo, informe::Estudio, informe::Programas,
                             informe::Fallo>;

// Always answers; the OBS reads wait for the connection lock and hold it
// until the answer is built.
QCoro::Task<Informe> leer(std::string accion, nlohmann::json argumentos, std::shared_ptr<obs::EstadoObs> estado);

// The studio section a text asks for: a section name found in it stays;
// otherwise the first group of keywords the text contains decides; else none.
std::optional<std::string> seccion_estudio(std::optional<std::string> encontrada, std::string_view texto);
// The whole rule: trimmed, lower-cased, names first, then keywords.
std::optional<std::string> seccion_de(std::string_view seccion);

// One object whose first key is "tipo", the other keys in a fixed order.
nlohmann::ordered_json informe_en_json(const Informe& informe);

}  // namespace chat
