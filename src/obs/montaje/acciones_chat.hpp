#pragma once
// The action chat's two set-up actions: the whole set-up of five scenes
// ("monta el directo") and one scene of it, perhaps with its own title,
// subtitle, countdown and name. Each chooses the theme, makes sure the seven
// design pages exist, builds the plan, mounts it and answers a receipt whose
// `respaldo` is the montage record: the chat's undo takes it away again.
//
// The chat holds the OBS connection lock while a handler runs.

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "obs/acciones/recibo.hpp"
#include "obs/canal.hpp"
#include "obs/error.hpp"
#include "obs/montaje/registro.hpp"

namespace obs::montaje {

struct PedidoMontaje {
    std::string tipo;  // one-scene action only
    std::string escena;
    std::string tema;
    std::string colores;
    std::string ambiente;
    std::string nombre;
    std::string idioma;
    std::string titulo;
    std::string subtitulo;
    double minutos = 0;
    std::uint64_t cuando = 0;
};

// The receipt of a whole set-up, from the chat or the Montaje tab alike: what
// failed leads (scenes left out, pieces this OBS cannot hold), then what was
// made; its `respaldo` is the montage record.
obs::acciones::Recibo recibo_directo(const Montaje& m, std::string_view tema, std::uint64_t cuando);

// The scene index (0 to 4) of a type word, after folding it as the chat
// folds text; nothing for any other text.
std::optional<std::size_t> indice_de_tipo(std::string_view normalizado);

// The countdown of a one-scene action: a finite number above 0, rounded
// (halves away from zero) and held between 1 and 180; else none.
std::optional<std::uint32_t> minutos_de_escena(double minutos);

QCoro::Task<ResultadoObs<obs::acciones::Recibo>> montar_directo(PedidoMontaje pedido, Canal& canal);
QCoro::Task<ResultadoObs<obs::acciones::Recibo>> montar_escena(PedidoMontaje pedido, Canal& canal);

// The same over a given montages folder (tests).
QCoro::Task<ResultadoObs<obs::acciones::Recibo>> montar_directo(PedidoMontaje pedido, Canal& canal,
                                                                std::filesystem::path montajes);
QCoro::Task<ResultadoObs<obs::acciones::Recibo>> montar_escena(PedidoMontaje pedido, Canal& canal,
                                                               std::filesystem::path montajes);

}  // namespace obs::montaje
