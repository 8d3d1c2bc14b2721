/*
 * Photographs the pages of the saved design kit into a folder and logs the outcome in text. A run
 * loads and checks the kit, writes page copies filled with the last design's data, then captures
 * them one after another through foto_de_pieza. Disk work goes through lib::en_pool and is awaited
 * before the next step, so a photo never starts before its page copy is written. A missing kit, a
 * failed check or a failed copy ends the run early with that reason in the log.
 */
#include "estudio/captura/prueba_fotos.hpp"

#include <QCoroFuture>
#include <QtGlobal>

#include <chrono>
#include <string>
#include <system_error>

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "estudio/captura/captura.hpp"
#include "lib/base/archivos.hpp"
#include "lib/pool.hpp"
#include "plataforma/reloj.hpp"

namespace estudio::captura {

namespace {

using disenos::Pieza;

// Failures to write are part of what the test shows: they are left out of
// the log only because the log itself could not be written.
QCoro::Task<void> escribir(std::filesystem::path ruta, std::string bytes) {
    // The lambda holds its own copies of the path and bytes, so the pool job borrows nothing from
    // this coroutine.
    auto e = lib::en_pool([ruta, bytes] { return lib::escribir_archivo_atomico(ruta, bytes); });
    (void)co_await std::move(e);
}

struct Ajuste {
    std::uint32_t ancho, alto;
    double escala;
    const char* fragmento;
};

// The size is the page's layout size and the scale shrinks the photo: 1920 by 1080 at 0.5 is
// captured in a 960 by 540 view. Marco is laid out at 640 by 360 and taken at full scale. Only
// Alertas gets a fragment for its address.
Ajuste ajuste_de(Pieza p) {
    if (p == Pieza::Marco) return {640, 360, 1.0, ""};
    if (p == Pieza::Alertas) return {1920, 1080, 0.5, "quieto=raid"};
    return {1920, 1080, 0.5, ""};
}

std::int64_t ms_desde(std::chrono::steady_clock::time_point t) {
    // Measured on the monotonic clock, so a change of the system time cannot distort it; fractions
    // of a millisecond are dropped.
    return std::chrono::duration_cast<std::chrono::milliseconds>(plataforma::reloj().monotono() - t).count();
}

}  // namespace

std::optional<std::filesystem::path> carpeta_prueba_fotos() {
    if (!qEnvironmentVariableIsSet("DAVID_PRUEBA_FOTOS")) return std::nullopt;
#ifdef _WIN32
    return std::filesystem::path(qEnvironmentVariable("DAVID_PRUEBA_FOTOS").toStdWString());
#else
    return std::filesystem::path(qgetenv("DAVID_PRUEBA_FOTOS").toStdString());
#endif
}

QCoro::Task<void> prueba_fotos(std::filesystem::path carpeta) {
    auto tarea = prueba_fotos(std::move(carpeta), disenos::carpeta_disenos());
    co_await std::move(tarea);
}

QCoro::Task<void> prueba_fotos(std::filesystem::path carpeta, std::filesystem::path disenos) {
    co_await plataforma::reloj().esperar(std::chrono::seconds(5));
    // A relative folder would give page copies without a file: address.
    std::error_code e;
    if (carpeta.is_relative()) carpeta = std::filesystem::absolute(carpeta, e);
    (void)lib::crear_carpetas(carpeta);
    const std::filesystem::path log = carpeta / "fotos.log";

    auto carga = lib::en_pool([disenos] { return a_medida::cargar_kit_comprobado(disenos); });
    const auto comprobado = co_await std::move(carga);
    const auto& guardado = comprobado.guardado;
    // Past this test a kit exists and has no findings. Inside it, front() is reached only when a
    // kit exists, so the findings cannot be empty there; only the first one is logged.
    if (!guardado || !comprobado.hallazgos.empty()) {
        // A saved kit that fails the checks is not opened, not even off screen.
        const std::string linea = !guardado ? "no hay kit guardado\n"
                                            : "el kit guardado no pasa las comprobaciones: " + comprobado.hallazgos.front() + "\n";
        auto escrito = escribir(log, linea);
        co_await std::move(escrito);
        co_return;
    }
    const disenos::Datos datos = disenos::datos_ultimo_diseno(disenos, guardado->kit.json.nombre, false);
    const std::filesystem::path copias = carpeta / "copias";
    const a_medida::Kit kit = guardado->kit;
    auto escritura = lib::en_pool([copias, kit, datos] { return a_medida::copias_para_fotos(copias, kit, datos); });
    auto paginas = co_await std::move(escritura);
    if (!paginas.ok()) {
        const std::string linea = "copias: " + paginas.error() + "\n";
        auto escrito = escribir(log, linea);
        co_await std::move(escrito);
        co_return;
    }

    // Without the shell's windows every capture says so, and the log too.
    std::string texto;
    for (const auto& [pieza, ruta] : *paginas) {
        const std::string id(disenos::id_pieza(pieza));
        const Ajuste a = ajuste_de(pieza);
        const auto url = url_de_archivo(ruta, a.fragmento);
        // Off screen goes first. A success breaks out, so the on-screen attempt runs only after a
        // failure, and both attempts then have a line in the log.
        for (const bool en_pantalla : {false, true}) {
            const std::string modo = en_pantalla ? "en pantalla" : "fuera";
            const auto inicio = plataforma::reloj().monotono();
            // This error stands when the path gave no address: no capture is asked for and both
            // rounds log it.
            lib::Resultado<std::string> foto = lib::falla("Esa ruta no se puede abrir");
            if (url) {
                Pedido pedido{*url, a.ancho, a.alto, a.escala, en_pantalla};
                auto tomada = co_await foto_de_pieza(std::move(pedido));
                foto = std::move(tomada);
            }
            const std::int64_t ms = ms_desde(inicio);
            if (foto.ok()) {
                const std::filesystem::path imagen = carpeta / (id + ".jpg");
                auto escrito = escribir(imagen, *foto);
                co_await std::move(escrito);
                texto += id + " " + modo + ": " + std::to_string(foto->size()) + " bytes en " + std::to_string(ms) + " ms\n";
                break;
            }
            texto += id + " " + modo + ": " + foto.error() + " (" + std::to_string(ms) + " ms)\n";
        }
        // The text gathered so far replaces the whole log, so a run cut short still leaves the
        // results of the finished pieces.
        auto escrito = escribir(log, texto);
        co_await std::move(escrito);
    }
    // This last line is written only after the loop has gone through the pages; the early exits
    // leave a log without it.
    texto += "fin\n";
    auto escrito = escribir(log, texto);
    co_await std::move(escrito);
}

}  // namespace estudio::captura
