#pragma once
// Asking the system to open something: a program in its folder, a settings
// page ("ms-settings:windowsupdate"), a control panel item.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

// ShellExecuteW(no window, "open", archivo, no parameters, carpeta,
// SW_SHOWNORMAL) and its answer: above 32 means started; 32 or less is the
// shell's error code (2 file not found, 5 access denied, 31 no association…).
// Linux: a path (Windows form, mapped with a_local) that is an executable
// regular file is started detached in `carpeta` (mapped too) with no
// arguments, answering 42 (it is nobody's child: it never becomes a zombie of
// this program); a missing file answers 2, one that is not an executable
// regular file 5, a missing folder 3, a file the system cannot run 11. A
// shortcut (.lnk) starts its target with the shortcut's arguments (split as
// dividir_linea does) in the target's folder, as the shell does; one that is
// no shortcut answers 11. Anything else (an address such as ms-settings:…): with a
// Windows root, one line with the text is appended to <raiz>/shell-abierto.log
// and 42 answered; without one, 31.
std::intptr_t abrir_con_shell(std::string_view archivo, const std::optional<std::string>& carpeta);

}  // namespace plataforma
