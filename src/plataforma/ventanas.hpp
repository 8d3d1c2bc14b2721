#pragma once
// The top-level windows of the desktop, and minimising and restoring them.
//
// Windows: EnumWindows (every top-level window; callers keep the visible
// ones they want), IsWindowVisible, IsIconic, GetWindowTextW,
// GetWindowThreadProcessId, ShowWindow. minimizar/restaurar answer whether
// the window exists. Linux: the windows listed in
// <raiz>/ventanas.json (a Windows root's fixture, an array of {id, titulo,
// pid, visible, minimizada}), rewritten whole when one is minimised or
// restored; without a root there are none.

#include <cstdint>
#include <string>
#include <vector>

namespace plataforma {

struct Ventana {
    std::uint64_t id = 0;   // the window handle's value
    std::string titulo;     // UTF-8, ill-formed units replaced
    std::uint32_t pid = 0;  // the process that owns it
    bool visible = false;
    bool minimizada = false;
};

std::vector<Ventana> ventanas();
bool minimizar_ventana(std::uint64_t id);
bool restaurar_ventana(std::uint64_t id);

}  // namespace plataforma
