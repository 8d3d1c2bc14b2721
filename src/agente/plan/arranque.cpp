#include "agente/plan/arranque.hpp"

#include <array>
#include <functional>
#include <future>
#include <string_view>
#include <system_error>

#include "agente/plan/interrumpidos.hpp"
#include "lib/base/archivos.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/firma.hpp"
#include "plataforma/datos.hpp"

namespace agente::plan {

namespace {

namespace fs = std::filesystem;

bool acaba_en(std::string_view nombre, std::initializer_list<std::string_view> finales) {
    for (auto f : finales)
        if (nombre.size() > f.size() && nombre.ends_with(f)) return true;
    return false;
}

bool empieza_y_acaba(std::string_view nombre, std::initializer_list<std::string_view> inicios, std::string_view fin) {
    if (!acaba_en(nombre, {fin})) return false;
    for (auto i : inicios)
        if (nombre.starts_with(i)) return true;
    return false;
}

// The files the program tags, by folder: snapshots, plan journals and the
// designs' previous pages in `respaldos`; microphone chains in `audio` and
// montage records in `montajes`, also once set aside as undone
// ("<file>.quitada", "<file>.deshecho-2").
bool firmado_respaldos(std::string_view n) { return empieza_y_acaba(n, {"obs-", "plan-", "disenos-"}, ".json"); }
bool firmado_apartado(std::string_view n, std::string_view inicio) {
    return n.starts_with(inicio) && (n.ends_with(".json") || n.find(".json.") != std::string_view::npos);
}
bool firmado_audio(std::string_view n) { return firmado_apartado(n, "micro-"); }
bool firmado_montajes(std::string_view n) { return firmado_apartado(n, "montaje-"); }

// The program's own folders. Every temporary file there is a whole-file
// write's, whatever its target: the writer names them (lib::nombre_temporal)
// and the tidy asks it, so a new file written there needs no word here.
struct Carpeta {
    std::string_view nombre;                    // in the data folder; "" for the data folder itself
    bool (*firmado)(std::string_view) = nullptr;  // the files tagged there
    bool con_subcarpetas = false;               // its folders one level down are the program's too
};

constexpr std::array<Carpeta, 8> CARPETAS{{
    {""},
    {"respaldos", firmado_respaldos},
    {"audio", firmado_audio},
    {"montajes", firmado_montajes},
    {"conversaciones"},
    {"habilidades"},
    {"actualizaciones"},
    {"disenos", nullptr, true},
}};

void ordenar_carpeta(const fs::path& carpeta, const Carpeta& c) {
    (void)lib::quitar_temporales(carpeta);
    if (c.firmado) (void)obs::respaldo::ordenar_firmas(carpeta, c.firmado);
}

std::shared_future<void>& orden() {
    static std::shared_future<void> f;
    return f;
}

}  // namespace

void ordenar_al_arrancar() {
    const auto datos = plataforma::carpeta_datos();
    std::error_code ec;
    if (datos.empty() || !fs::is_directory(datos, ec)) return;
    for (const auto& c : CARPETAS) {
        const fs::path carpeta = c.nombre.empty() ? datos : datos / c.nombre;
        // A link in the place of one of the program's folders is not followed.
        if (!fs::is_directory(fs::symlink_status(carpeta, ec))) continue;
        ordenar_carpeta(carpeta, c);
        if (!c.con_subcarpetas) continue;
        for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
            std::error_code e;
            if (fs::is_directory(it->symlink_status(e))) ordenar_carpeta(it->path(), c);
        }
    }
    if (auto respaldos = obs::respaldo::carpeta_respaldos(); respaldos.ok()) anotar_interrumpidos(*respaldos);
}

void empezar_orden(const std::function<void(std::function<void()>)>& hilo) {
    auto promesa = std::make_shared<std::promise<void>>();
    orden() = promesa->get_future().share();
    hilo([promesa] {
        // Whatever befalls the tidy, the commands waiting for it go on.
        try {
            ordenar_al_arrancar();
        } catch (...) {
        }
        promesa->set_value();
    });
}

void esperar_orden() {
    if (orden().valid()) orden().wait();
}

}  // namespace agente::plan
