#include "lib/panico.hpp"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>

#include "lib/panico_interno.hpp"

// The panic path's Qt side: Qt's fatal messages, and detached QCoro tasks
// (whose escaping exceptions end only the task). The
// rest (panico.cpp, panico_manejadores.cpp) needs no Qt, so the Windows cross
// build, which has none, builds and tests it.

namespace lib {

using namespace panico_interno;

namespace {

QtMessageHandler g_qt_anterior = nullptr;

void al_mensaje_qt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (tipo != QtFatalMsg) {
        if (g_qt_anterior != nullptr) g_qt_anterior(tipo, contexto, texto);
        return;
    }
    if (!t_en_panico) {
        try {
            const char* archivo = contexto.file != nullptr && contexto.file[0] != '\0' ? contexto.file : "?";
            const int linea = contexto.file != nullptr ? contexto.line : 0;
            registrar(texto.toStdString(), archivo, static_cast<std::uint_least32_t>(linea < 0 ? 0 : linea), false);
        } catch (...) {
        }
        // Qt's own handler writes the report to stderr.
        if (g_qt_anterior != nullptr) g_qt_anterior(tipo, contexto, texto);
    }
    salir();
}

QCoro::Task<void> vigilada(QCoro::Task<void> tarea, std::source_location donde) {
    try {
        co_await std::move(tarea);
    } catch (...) {
        fallo_de_tarea("una tarea de fondo", std::current_exception(), donde);
    }
}

}  // namespace

void instalar_gancho_panico() {
    static std::once_flag una_vez;
    std::call_once(una_vez, [] {
        instalar_manejadores_de_proceso();
        g_qt_anterior = qInstallMessageHandler(al_mensaje_qt);
    });
}

void lanzar(QCoro::Task<void> tarea, std::source_location donde) {
    // The wrapper starts at once and frees itself when it ends; dropping its
    // handle here does not stop it.
    [[maybe_unused]] auto vigilante = vigilada(std::move(tarea), donde);
}

}  // namespace lib
