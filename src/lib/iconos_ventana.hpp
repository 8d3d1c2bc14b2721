#pragma once
// The main window's small and large icons at exactly the sizes the system asks
// for at the window's DPI, loaded once per DPI and reused while it stays the
// same. The window system's calls (on Windows: GetDpiForWindow,
// GetSystemMetricsForDpi, LoadImageW, WM_SETICON, DestroyIcon) sit behind
// `PlataformaIconos`; the cache rules live here.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/base/resultado.hpp"

namespace brand_icons {

using Icono = std::uintptr_t;  // a native icon handle

struct Tamanos {
    std::int32_t pequeno_ancho = 0, pequeno_alto = 0, grande_ancho = 0, grande_alto = 0;
    bool operator==(const Tamanos&) const = default;
};

class PlataformaIconos {
public:
    virtual ~PlataformaIconos() = default;
    // The window's DPI; nothing when the window has no native handle of the
    // right kind. 0 means the system could not tell.
    virtual std::optional<std::uint32_t> dpi() = 0;
    virtual Tamanos tamanos(std::uint32_t dpi) = 0;
    // Loads the program's icon resource at one size; the caller owns the handle.
    virtual lib::Resultado<Icono> cargar(std::int32_t ancho, std::int32_t alto) = 0;
    // Sets the small icon, then the large one.
    virtual void fijar(Icono pequeno, Icono grande) = 0;
    virtual void destruir(Icono icono) = 0;
    // The application's default window icon, when it has one; failures ignored.
    virtual void usar_icono_por_defecto() = 0;
};

// The icons of the last DPI they were loaded for. The entry owns its handles:
// they are destroyed when it is replaced, never before the new ones are set.
class WindowIconState {
public:
    struct Entrada {
        Tamanos tamanos;
        Icono pequeno = 0, grande = 0;
    };
    std::optional<Entrada> entrada() const {
        std::lock_guard lock(mutex_);
        return entrada_;
    }

private:
    friend void apply_window_icons(PlataformaIconos&, WindowIconState&);
    mutable std::mutex mutex_;
    std::optional<Entrada> entrada_;
};

// A DPI below 97 (0 included) is taken as 96.
std::uint32_t dpi_efectivo(std::uint32_t dpi);

// Sets the icons for the window's DPI: from the cache when the four sizes are
// unchanged, else freshly loaded. Any failure falls back silently to the
// default window icon and leaves the cache as it was.
void apply_window_icons(PlataformaIconos& plataforma, WindowIconState& estado);

#ifdef _WIN32
// The program's icon resource: the icon group 32512 among the program file's
// resources (16 to 256 px); LoadImageW picks the image for each size.
inline constexpr int kRecursoIcono = 32512;

// Loads the icon resource at one size, not shared: its owner destroys it.
// The error text comes from the system's last error.
lib::Resultado<Icono> load_icon(std::uintptr_t modulo, std::int32_t ancho, std::int32_t alto);
void destroy_icon(Icono icono);

// The Win32 side for one window handle (HWND). `por_defecto` gives the window
// the application's default icon through the shell; its failures are ignored.
std::unique_ptr<PlataformaIconos> plataforma_win32(std::uintptr_t hwnd, std::function<void()> por_defecto);
#endif

}  // namespace brand_icons
