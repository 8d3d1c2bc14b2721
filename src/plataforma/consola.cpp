/*
 * Finds the code page of console output and converts such bytes to UTF-8. On Windows the system's
 * converter takes the pages that lib::paginas does not know; elsewhere lib::paginas does all the
 * work.
 */
#include "plataforma/consola.hpp"

#include <charconv>

#include "lib/base/paginas.hpp"

#ifdef _WIN32
#include <windows.h>

#include "plataforma/utf16.hpp"
#else
#include "plataforma/registro.hpp"
#include "plataforma/windows_raiz.hpp"
#endif

namespace plataforma {

#ifdef _WIN32

unsigned pagina_consola() { return GetOEMCP(); }

std::string texto_de_consola(std::string_view bytes) {
    const unsigned pagina = pagina_consola();
    if (pagina == lib::paginas::kUtf8 || lib::paginas::conocida(pagina) || bytes.empty())
        return lib::paginas::a_utf8(bytes, pagina);
    bytes = lib::paginas::sin_bom(bytes);
    // The first call measures and the second fills. When the system cannot convert from this page,
    // the bytes are read as UTF-8 instead.
    const int n = MultiByteToWideChar(pagina, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return lib::paginas::a_utf8(bytes, lib::paginas::kUtf8);
    std::wstring ancho(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(pagina, 0, bytes.data(), static_cast<int>(bytes.size()), ancho.data(), n);
    return a_utf8(ancho);
}

#else

unsigned pagina_consola() {
    if (!raiz_windows()) return lib::paginas::kUtf8;
    const auto v = registro_del_sistema().leer(Raiz::Maquina, kClavePaginas, "OEMCP");
    if (!v || !v->es_texto()) return lib::paginas::kUtf8;
    unsigned pagina = 0;
    const auto& t = v->texto;
    const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), pagina);
    // The whole value must be a number: "850" passes, while "850x", an empty text and "0" fall
    // back to UTF-8.
    if (ec != std::errc{} || fin != t.data() + t.size() || pagina == 0) return lib::paginas::kUtf8;
    return pagina;
}

std::string texto_de_consola(std::string_view bytes) { return lib::paginas::a_utf8(bytes, pagina_consola()); }

#endif

}  // namespace plataforma
