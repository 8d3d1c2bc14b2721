#pragma once
// What the autoclip tells the page: the record of `david://autoclip`, tagged
// by "tipo", its JSON form, the texts of the three live warnings with the
// quick fix each offers, and the publish step that the watcher runs for
// every event (history line for a saved clip, the warning to the linked
// Telegram chat, then the page).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "obs/acciones/recibo.hpp"
#include "obs/vigia/avisos_directo.hpp"

namespace obs::vigia {

inline constexpr std::string_view EVENTO = "david://autoclip";
inline constexpr std::string_view EVENTO_FIN = "david://autoclip-fin";

struct Escuchando {
    std::string entrada;
};
struct Clip {
    std::optional<float> sobreBaseDb;
    std::optional<float> chatX;
    acciones::Recibo recibo;
};
struct ClipFallido {
    std::string motivo;
};
struct Reforzado {
    float chatX = 0;
};
struct ChatConectado {
    std::string canal;
};
struct ChatCaido {
    std::string motivo;
};
struct MejorClip {
    std::uint64_t segundo = 0;
    std::string ruta;
    std::optional<float> sobreBaseDb;
    std::optional<float> chatX;
};
struct DirectoTerminado {
    std::vector<MejorClip> mejores;
    std::uint64_t total = 0;
};

// OBS went away while watching (the watcher keeps trying), and came back.
struct ObsCaido {
    std::string motivo;
};
struct ObsVuelto {};

using EventoAutoclip = std::variant<Escuchando, Clip, ClipFallido, Reforzado, ChatConectado, ChatCaido, MicroMudo,
                                    MicroSatura, FramesPerdidos, DirectoTerminado, ObsCaido, ObsVuelto>;

// "tipo" first, then the fields in their order. Numbers are written in the
// shortest form that reads back as the same float; one that is not finite
// is written as null.
nlohmann::ordered_json evento_en_json(const EventoAutoclip& evento);

// A float for the page: the shortest decimal that reads back as it, or null.
nlohmann::ordered_json numero_corto(std::optional<float> valor);

// Sends the event to the page. Never fails.
void emitir(const EventoAutoclip& evento);

// The Telegram text of a warning and the quick fix it offers; none for the
// other events.
struct AvisoTelegram {
    std::string texto;
    std::string tipo;  // "micro_mudo", "micro_satura" or "frames"
};
std::optional<AvisoTelegram> aviso_telegram(const EventoAutoclip& evento);

// What publishing reaches beyond the page: the history folder and the
// Telegram sender (set by whoever runs the bot; without it nothing is sent).
struct Publicador {
    std::function<std::optional<std::filesystem::path>()> carpeta_historial;
    std::function<void(AvisoTelegram)> avisar_telegram;
};
// The real one: the backups folder; no Telegram sender.
Publicador publicador_real();

// The watcher's publish step: the receipt of a saved clip to the history,
// a warning to Telegram (in a task nobody waits for), then the page.
void publicar(const Publicador& publicador, EventoAutoclip evento);

}  // namespace obs::vigia
