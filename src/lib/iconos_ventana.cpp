/*
 * Gives a window its small and large icons at the sizes its DPI asks for. apply_window_icons gets
 * the DPI and the four sizes from the platform object, then either sets the cached pair again or
 * loads a new pair, sets it, destroys the old one and stores the new. The mutex is held from the
 * comparison to the replacement, so two calls sharing a state cannot replace the same entry at
 * once. The Win32 half puts that platform object over an HWND.
 */
#include "lib/iconos_ventana.hpp"

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "plataforma/error_windows.hpp"
#endif

namespace brand_icons {

std::uint32_t dpi_efectivo(std::uint32_t dpi) { return dpi < 97 ? 96 : dpi; }

void apply_window_icons(PlataformaIconos& p, WindowIconState& estado) {
    auto dpi = p.dpi();
    if (!dpi) return p.usar_icono_por_defecto();
    Tamanos t = p.tamanos(dpi_efectivo(*dpi));
    // GetSystemMetricsForDpi returns 0 on failure, and LoadImageW would read a 0 as the resource's
    // own size, so one bad measure drops the whole set.
    if (t.pequeno_ancho <= 0 || t.pequeno_alto <= 0 || t.grande_ancho <= 0 || t.grande_alto <= 0)
        return p.usar_icono_por_defecto();

    std::unique_lock lock(estado.mutex_);
    // The key is the four sizes, not the DPI: two DPIs that give equal sizes share the entry. A
    // hit still sets the handles, which puts them back if the default icon took their place.
    if (estado.entrada_ && estado.entrada_->tamanos == t) {
        p.fijar(estado.entrada_->pequeno, estado.entrada_->grande);
        return;
    }
    auto pequeno = p.cargar(t.pequeno_ancho, t.pequeno_alto);
    if (!pequeno) {
        // The fallback can run a caller's function; with the mutex still held, one that came back
        // into apply_window_icons would lock it twice.
        lock.unlock();
        return p.usar_icono_por_defecto();
    }
    auto grande = p.cargar(t.grande_ancho, t.grande_alto);
    if (!grande) {
        // The small icon is not in the cache yet, so no later replacement would free it.
        p.destruir(*pequeno);
        lock.unlock();
        return p.usar_icono_por_defecto();
    }
    p.fijar(*pequeno, *grande);
    // Only now that the window no longer uses them.
    if (estado.entrada_) {
        p.destruir(estado.entrada_->pequeno);
        p.destruir(estado.entrada_->grande);
    }
    estado.entrada_ = WindowIconState::Entrada{t, *pequeno, *grande};
}

#ifdef _WIN32
namespace {

// Call it straight after the failed call: another system call may overwrite the thread's last
// error.
std::string ultimo_error() { return plataforma::error_windows(GetLastError()).texto; }

class PlataformaWin32 final : public PlataformaIconos {
public:
    PlataformaWin32(HWND hwnd, std::function<void()> por_defecto) : hwnd_(hwnd), por_defecto_(std::move(por_defecto)) {}

    std::optional<std::uint32_t> dpi() override {
        // A window that is gone gives no value and leads to the default icon, while a 0 goes on as
        // 96.
        if (!hwnd_ || !IsWindow(hwnd_)) return std::nullopt;
        return GetDpiForWindow(hwnd_);  // 0 on failure: taken as 96
    }

    Tamanos tamanos(std::uint32_t dpi) override {
        return {GetSystemMetricsForDpi(SM_CXSMICON, dpi), GetSystemMetricsForDpi(SM_CYSMICON, dpi),
                GetSystemMetricsForDpi(SM_CXICON, dpi), GetSystemMetricsForDpi(SM_CYICON, dpi)};
    }

    lib::Resultado<Icono> cargar(std::int32_t ancho, std::int32_t alto) override {
        HMODULE modulo = GetModuleHandleW(nullptr);
        if (!modulo) return lib::falla(ultimo_error());
        return load_icon(reinterpret_cast<std::uintptr_t>(modulo), ancho, alto);
    }

    void fijar(Icono pequeno, Icono grande) override {
        // The previous icons the messages hand back are not ours to free here:
        // the cache destroys its own entry once these are in place.
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(pequeno));
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, static_cast<LPARAM>(grande));
    }

    void destruir(Icono icono) override { destroy_icon(icono); }

    void usar_icono_por_defecto() override {
        if (por_defecto_) por_defecto_();
    }

private:
    HWND hwnd_;
    std::function<void()> por_defecto_;
};

}  // namespace

lib::Resultado<Icono> load_icon(std::uintptr_t modulo, std::int32_t ancho, std::int32_t alto) {
    HANDLE h = LoadImageW(reinterpret_cast<HINSTANCE>(modulo), MAKEINTRESOURCEW(kRecursoIcono), IMAGE_ICON, ancho, alto,
                          LR_DEFAULTCOLOR);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return lib::falla(ultimo_error());
    return reinterpret_cast<Icono>(h);
}

void destroy_icon(Icono icono) { (void)DestroyIcon(reinterpret_cast<HICON>(icono)); }

std::unique_ptr<PlataformaIconos> plataforma_win32(std::uintptr_t hwnd, std::function<void()> por_defecto) {
    return std::make_unique<PlataformaWin32>(reinterpret_cast<HWND>(hwnd), std::move(por_defecto));
}
#endif

}  // namespace brand_icons
