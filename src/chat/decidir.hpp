#pragma once
// The frame around the rule-based decider: the OBS names a decision is made
// with, read under a 2-second limit, and the decision itself: the decider's
// proposal, its scene and source names fixed against OBS's, the catalogue
// check, three progress steps, the two logs, and the answer. Nothing in OBS
// changes here.

#include <QCoroTask>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/eleccion.hpp"
#include "chat/sonido.hpp"
#include "decisor/simulado.hpp"

namespace obs {
struct EstadoObs;
}

namespace chat {

struct ContextoObs {
    std::vector<std::string> escenas;  // highest sceneIndex first
    std::vector<std::string> fuentes;  // in GetInputList's order
    // Known to have no live connection (rather than one too busy to answer
    // in time): the refusal then says how to connect.
    bool sin_conexion = false;
    // What the scenes hold besides inputs, as OBS lists their items: the
    // groups, and the scenes that are items of another scene. A source
    // action names them as it names an input.
    std::vector<std::string> grupos;
    std::vector<std::string> anidadas;
    // Whether OBS streams and records now; none when it was not read. An
    // offer that contradicts them is never made.
    std::optional<bool> emitiendo;
    std::optional<bool> grabando;
    // The connection OBS had is closed (OBS closed or went silent) and the
    // page is trying again: the refusal says so instead of how to connect.
    bool perdida = false;
    // The scene on air, and whether each item of it (and of its groups)
    // shows: «vuelve a enseñar las redes» with two names the words fit
    // picks the one hidden.
    std::string al_aire;
    std::map<std::string, bool> visibles;
    // Each scene's and group's items by name, as OBS lists them: where a
    // source is, for the card to name the scene a change happens in.
    std::map<std::string, std::vector<std::string>> items;
    // Read only for a complaint that something is not heard.
    std::optional<sonido::EstadoSonido> sonido;
    // OBS's scene collection in use and every one it lists; read only for a
    // message that asks to put on a scene this collection does not have.
    std::string coleccion;
    std::vector<std::string> colecciones;
    // The «Conversación» tab answers with the model, whose plans do what
    // the catalogue cannot (a text's words, a picture filter): a refusal of
    // such a thing says so.
    bool con_ia = false;
    bool operator==(const ContextoObs&) const = default;
};

// The names a source action (show, hide, move, delete) may name: the inputs,
// then the groups, then the nested scenes, each once.
std::vector<std::string> nombres_de_items(const ContextoObs& contexto);

inline constexpr std::chrono::milliseconds LIMITE_CONTEXTO{2000};

// Scene and input names of the shared connection, whether it streams and
// records, and (from every scene's items, read in a second batch) its groups
// and nested scenes, with what shows in the scene on air (its groups' items
// in a third). `con_sonido`: also every input's mute, level and monitor type
// and the global audio devices, placed against the scene on air. The lock
// wait and the reads share one 2-second limit; past it, or without a
// connection, the lists are empty. The lock is held only while the names are
// read.
QCoro::Task<ContextoObs> contexto_obs(std::shared_ptr<obs::EstadoObs> estado, bool con_sonido = false);

// The context a message is decided with: contexto_obs, with the sound for a
// complaint that something is not heard, and OBS's scene collections (one
// more read, within the same kind of limit) for a message that puts on a
// scene by a name nothing in this collection has.
QCoro::Task<ContextoObs> contexto_para(std::shared_ptr<obs::EstadoObs> estado, std::string mensaje);

// «pon la charla» where OBS has no scene, source, group or nested scene
// that the words name: those words as written; none otherwise.
std::optional<std::string> escena_que_falta(std::string_view mensaje, const ContextoObs& contexto);

// A name of the proposal that OBS does not have, though it has one spelt
// almost the same: the argument, the name as the decider wrote it, OBS's.
struct NombreParecido {
    std::string argumento;  // "escena" or "fuente"
    std::string dicho;
    std::string nombre;
    bool operator==(const NombreParecido&) const = default;
};

// Scene and source names of the proposal turned into OBS's own, and a
// message that names one of OBS's scenes, when the decider knew nothing
// better, turned into putting that scene on air; never a message whose verb
// asks for something else (hiding, deleting, volume…): that one is left
// without an action. Answers the first name left unresolved that is close to
// one of OBS's.
//
// A short name that could be several of OBS's names («charla» with «Charla
// con el Chat» and «Charla Final») is left out of the arguments, and those
// names go to `opciones` under the argument's name, for the card to offer.
using Opciones = std::map<std::string, std::vector<std::string>>;
std::optional<NombreParecido> resolver_nombres(decisor::Propuesta& propuesta, std::string_view mensaje,
                                               const ContextoObs& contexto, Opciones* opciones = nullptr);

// Where the decision's logs go; no folder: they are not written.
// `conversacion`: the chat the message came from ("app", "telegram"): each
// message is logged read after the one before it in the same chat, so a
// secret typed in two messages is hidden in both. Empty: read alone.
struct Anotador {
    std::optional<std::filesystem::path> carpeta;
    std::function<std::uint64_t()> ahora;  // Unix seconds
    std::string conversacion;
};
Anotador anotador_del_sistema(std::string conversacion = "app");

// The whole decision. Never fails; a refusal is an answer like a plan.
Eleccion decidir(std::string_view mensaje, const ContextoObs& contexto, const Anotador& anotador);
Eleccion decidir(std::string_view mensaje, const ContextoObs& contexto);

}  // namespace chat
