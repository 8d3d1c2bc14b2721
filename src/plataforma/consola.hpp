#pragma once
// The text Windows' console tools write into a pipe. tasklist, powercfg,
// reg.exe and the like write in their console's output code page, and a
// child started without a window gets a console of its own in the OEM code
// page of the system (850 on a Spanish Windows, 437 on an English one), never
// in UTF-8.

#include <string>
#include <string_view>

namespace plataforma {

// Windows: GetOEMCP(). Linux: under a Windows root, the OEMCP value that
// Windows keeps under HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage (a
// number as text, "850"); otherwise, or when that is missing or no number,
// 65001 (UTF-8).
unsigned pagina_consola();

inline constexpr std::string_view kClavePaginas = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";

// What a console tool wrote, as UTF-8: decoded from pagina_consola() (Windows
// converts any page; Linux knows 437, 850 and UTF-8), a UTF-8 byte-order mark
// at the start dropped.
std::string texto_de_consola(std::string_view bytes);

}  // namespace plataforma
