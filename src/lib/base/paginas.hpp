#pragma once
// The single-byte code pages Windows' console tools write in (the OEM code
// pages: 850 on a Spanish or Western European Windows, 437 on an English one),
// to and from UTF-8. Standard library only: the fake Windows tools of the
// tests use it too.

#include <optional>
#include <string>
#include <string_view>

namespace lib::paginas {

inline constexpr unsigned kUtf8 = 65001;

// Whether the page is one known here (437, 850 and 65001).
bool conocida(unsigned pagina);

// Bytes in `pagina` as UTF-8. 65001 (and any page not known here) reads as
// UTF-8 with each invalid sequence replaced by U+FFFD. A UTF-8 byte-order
// mark at the start is dropped in every case: no OEM text begins with those
// three bytes ("∩╗┐" in 437, "´╗┐" in 850), and PowerShell writes one before
// UTF-8 output.
std::string a_utf8(std::string_view bytes, unsigned pagina);

// UTF-8 into `pagina`, as Windows converts: a character the page lacks
// becomes '?'. 65001 and pages not known here: the text unchanged.
std::string de_utf8(std::string_view texto, unsigned pagina);

// Drops a leading UTF-8 byte-order mark.
std::string_view sin_bom(std::string_view bytes);

}  // namespace lib::paginas
