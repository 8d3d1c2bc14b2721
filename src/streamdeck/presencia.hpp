#pragma once
// Whether david's plugin is connected to the Stream Deck channel right now,
// and since when. A connection counts once it has shown the right token: the
// plugin connects at the first of its keys pressed and keeps that connection
// while the Stream Deck application runs, and anything else that shows the
// token may press keys as the plugin does. It stops counting when it closes
// (a stop of the channel closes them all).
//
// There is one channel per user (its pipe's name is taken by one run at a
// time), so the record is one per process: the agent's read of the studio
// devices asks it without reaching the channel's state.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace streamdeck {

struct PluginConectado {
    std::size_t conexiones = 0;  // connections that have shown the token
    std::int64_t desde_ms = 0;   // Unix ms when the first of them showed it
};

// None while no connection has shown the token.
std::optional<PluginConectado> plugin_conectado();

// The channel's side: a connection showed the token, or one that had shown it
// closed.
void plugin_llega();
void plugin_se_va();

}  // namespace streamdeck
