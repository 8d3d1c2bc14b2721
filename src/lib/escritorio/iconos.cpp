/*
 * Gives the main window a small and a large icon that fit its current scale. The shared routine
 * brand_icons::apply_window_icons does the work through a platform object and the caller's state.
 * On Windows that object is built over the native handle; elsewhere it is PlataformaQt, which
 * draws pixmaps from the application's 16 by 16 image.
 */
#include "lib/escritorio/iconos.hpp"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWindow>

#include <cmath>

#include "lib/contexto.hpp"

namespace lib {
namespace {

#ifndef _WIN32
// Sizes as Windows gives them at 96 DPI; scaled with the window like there.
constexpr int kPequeno = 16;
constexpr int kGrande = 32;

// Icon handles here are owned QPixmaps drawn from the application's image.
class PlataformaQt final : public brand_icons::PlataformaIconos {
public:
    // The context is held by reference and must outlive this object, which here lives for a single
    // call of aplicar_iconos_ventana.
    PlataformaQt(QWidget* ventana, const Contexto& contexto) : ventana_(ventana), contexto_(contexto) {}

    std::optional<std::uint32_t> dpi() override {
        if (!ventana_ || !ventana_->windowHandle()) return std::nullopt;
        // Expresses Qt's ratio as a DPI with 96 as 100%: a ratio of 1.5 gives 144.
        return static_cast<std::uint32_t>(std::lround(96.0 * ventana_->devicePixelRatioF()));
    }

    brand_icons::Tamanos tamanos(std::uint32_t dpi) override {
        // Integer division drops the fraction. At 144 DPI the icons are 24 and 48 pixels, at 120
        // they are 20 and 40.
        const auto a_escala = [dpi](int base) { return static_cast<std::int32_t>(base * static_cast<int>(dpi) / 96); };
        return {a_escala(kPequeno), a_escala(kPequeno), a_escala(kGrande), a_escala(kGrande)};
    }

    Resultado<brand_icons::Icono> cargar(std::int32_t ancho, std::int32_t alto) override {
        // QImage borrows these bytes without copying them: 16 rows of 64, so the icon must hold at
        // least 1024. They are needed only until the pixmap is made.
        const QImage imagen(contexto_.icono.data(), 16, 16, 16 * 4, QImage::Format_RGBA8888);
        auto* p = new QPixmap(QPixmap::fromImage(imagen.scaled(ancho, alto, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        if (p->isNull()) {
            delete p;
            return falla("no se pudo dibujar el icono");
        }
        // Ownership leaves with the handle: the pixmap lives until destruir is called with it.
        return reinterpret_cast<brand_icons::Icono>(p);
    }

    void fijar(brand_icons::Icono pequeno, brand_icons::Icono grande) override {
        if (!ventana_) return;
        // QIcon keeps its own copies, so the cache may free these later.
        QIcon icono;
        icono.addPixmap(*reinterpret_cast<QPixmap*>(pequeno));
        icono.addPixmap(*reinterpret_cast<QPixmap*>(grande));
        ventana_->setWindowIcon(icono);
    }

    void destruir(brand_icons::Icono icono) override { delete reinterpret_cast<QPixmap*>(icono); }

    void usar_icono_por_defecto() override {
        if (ventana_ && !QApplication::windowIcon().isNull()) ventana_->setWindowIcon(QApplication::windowIcon());
    }

private:
    QPointer<QWidget> ventana_;
    const Contexto& contexto_;
};
#endif

}  // namespace

void aplicar_iconos_ventana(QWidget* ventana, const Contexto& contexto, brand_icons::WindowIconState& estado) {
    if (!ventana || ventana->objectName() != QLatin1String("main")) return;
#ifdef _WIN32
    // The fallback below captures a guarded pointer, so it does nothing if the window has been
    // destroyed by the time it runs.
    QPointer<QWidget> w(ventana);
    // Without a native window yet there is no HWND: the routine falls back.
    const std::uintptr_t hwnd = ventana->windowHandle() ? static_cast<std::uintptr_t>(ventana->winId()) : 0;
    auto plataforma = brand_icons::plataforma_win32(hwnd, [w] {
        if (w && !QApplication::windowIcon().isNull()) w->setWindowIcon(QApplication::windowIcon());
    });
    brand_icons::apply_window_icons(*plataforma, estado);
#else
    PlataformaQt plataforma(ventana, contexto);
    brand_icons::apply_window_icons(plataforma, estado);
#endif
}

}  // namespace lib
