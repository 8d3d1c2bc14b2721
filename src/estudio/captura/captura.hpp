#pragma once
// A photo of one design page: the page opened in a web view of its own, off
// screen (or in a corner of the screen when asked), at the design's size and
// scale, grabbed as a JPEG, and the view destroyed again.
//
// The web view belongs to the desktop shell and lives on its main thread; this
// side only drives it through `Ventanas`, which the shell installs at start-up.
// Until it does, no photo can be taken. Every wait here is on one-shot boxes
// and the process clock, so the calling task never blocks its thread.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "estudio/captura/buzon.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::captura {

inline constexpr std::chrono::milliseconds kLimiteCarga{20000};
inline constexpr std::chrono::milliseconds kLimiteViewport{10000};
inline constexpr std::chrono::milliseconds kLimiteFoto{12000};
inline constexpr int kCalidadJpeg = 82;

inline constexpr const char* kMetodoViewport = "Emulation.setDeviceMetricsOverride";
inline constexpr const char* kMetodoFoto = "Page.captureScreenshot";

namespace textos {
inline constexpr const char* kSinVentana = "No pude abrir la ventana para mirar el diseño: ";
inline constexpr const char* kNoCargo = "El diseño no terminó de cargar";
inline constexpr const char* kSinHablar = "No pude hablar con la ventana: ";
inline constexpr const char* kTardo = "WebView2 tardó demasiado";
inline constexpr const char* kNoPinto = "WebView2 no pintó la pieza";
inline constexpr const char* kPerdida = "Se perdió la respuesta de WebView2";
inline constexpr const char* kNoEntiendo = "WebView2 contestó algo que no entiendo";
inline constexpr const char* kSinImagen = "WebView2 no devolvió la imagen";
inline constexpr const char* kRota = "La imagen llegó rota";
inline constexpr const char* kSinEscritorio = "aquí no se pueden sacar fotos";
}  // namespace textos

// One photo: the page's address (a file: URL, maybe with a fragment), the
// viewport in CSS pixels and the scale; the image is ancho×escala by
// alto×escala pixels.
struct Pedido {
    std::string url;
    std::uint32_t ancho = 1920;
    std::uint32_t alto = 1080;
    double escala = 0.5;
    bool en_pantalla = false;
};

// The primary screen in physical pixels and its scale factor.
struct Monitor {
    double ancho = 0;
    double alto = 0;
    double escala = 1;
};

struct Posicion {
    int x = 0;
    int y = 0;
    bool operator==(const Posicion&) const = default;
};

// Where the capture window goes: far off every screen, or near the primary
// screen's bottom-right corner (40, 40 when the screen cannot be read).
Posicion posicion_ventana(bool en_pantalla, const std::optional<Monitor>& monitor);

// What the shell gets to create one capture window. The design's size comes
// with it, so the page lays out once, at its own size.
struct AjustesVentana {
    std::string etiqueta;
    std::string url;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    double escala = 1;
    bool en_pantalla = false;
};

using Creada = lib::Resultado<std::uint64_t>;
// The method's answer as JSON text, or the failure's text.
using Contestada = lib::Resultado<std::string>;

// The desktop shell's side. Each call returns at once; the work runs on the
// shell's main thread and its answer lands in the box it was given.
class Ventanas {
public:
    virtual ~Ventanas() = default;
    // Creates the window and starts loading the page. `creada` gets the
    // window's id or the shell's error; `cargada` is filled on the first load
    // that finishes (or dropped when the window goes first). A window whose
    // creation box was already given up is destroyed by the shell at once.
    virtual void crear(AjustesVentana ajustes, std::shared_ptr<Buzon<Creada>> creada,
                       std::shared_ptr<Buzon<bool>> cargada) = 0;
    // Queues one DevTools method (parameters as compact JSON text) on the
    // window; an error text when it cannot be queued.
    virtual lib::Resultado<void> devtools(std::uint64_t ventana, std::string metodo, std::string parametros,
                                          std::shared_ptr<Buzon<Contestada>> respuesta) = 0;
    // Destroys the window; nothing can refuse it.
    virtual void destruir(std::uint64_t ventana) = 0;
};

// Set once by the shell at start-up; empty until then (and in tests that do
// not set one).
void instalar_ventanas(std::shared_ptr<Ventanas> ventanas);
std::shared_ptr<Ventanas> ventanas();

// "david-foto-<n>", n counting up from 0 for the whole process.
std::string etiqueta_siguiente();

// One DevTools call on a window: its answer parsed, or one of the texts.
QCoro::Task<lib::Resultado<nlohmann::json>> llamar_devtools(std::shared_ptr<Ventanas> ventanas, std::uint64_t ventana,
                                                            std::string metodo, nlohmann::json parametros,
                                                            std::chrono::milliseconds limite);

// The photo as JPEG bytes, or a Spanish text.
QCoro::Task<lib::Resultado<std::string>> foto_de_pieza(Pedido pedido);

// The file: URL of an absolute path with an optional fragment; none for a
// relative path.
std::optional<std::string> url_de_archivo(const std::filesystem::path& ruta, const std::string& fragmento = {});

}  // namespace estudio::captura
