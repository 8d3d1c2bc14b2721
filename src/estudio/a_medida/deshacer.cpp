#include "estudio/a_medida/deshacer.hpp"

#include <optional>
#include <system_error>

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/base/archivos.hpp"

namespace estudio::a_medida {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSinKit = "No hay ningún kit a medida guardado que deshacer.";
constexpr const char* kAnteriorNoPasa =
    "No vuelvo al kit anterior: trae código que las comprobaciones de seguridad de ahora no aceptan, así que no "
    "lo pongo en OBS. Tu kit actual sigue como estaba; si quieres otro, pídeme que lo diseñe otra vez.";
constexpr const char* kAnteriorIlegible =
    "No vuelvo al kit anterior: su archivo está incompleto o no se puede leer. Tu kit actual sigue como estaba.";

// A real folder of its own (a link is never followed to move what it points at).
bool carpeta_real(const fs::path& p) {
    std::error_code e;
    return fs::symlink_status(p, e).type() == fs::file_type::directory;
}

lib::Resultado<void> mover(const fs::path& de, const fs::path& a) {
    std::error_code e;
    fs::rename(de, a, e);
    if (e) return lib::falla(lib::texto_error_os(e.value()));
    return {};
}

// The previous kit as it may come back: readable whole and passing the
// checks of today (it may have been saved by an older david with laxer ones,
// or changed on disk), or why not, for the streamer.
lib::Resultado<KitGuardado> anterior_comprobado(const fs::path& anterior) {
    auto guardado = cargar_kit_de_carpeta(anterior);
    if (!guardado) return lib::falla(kAnteriorIlegible);
    if (!comprobar_kit_entero(guardado->kit).empty()) return lib::falla(kAnteriorNoPasa);
    return std::move(*guardado);
}

// The pages of the kit that came back, made again by today's writer: the
// ones it brought were written by whichever david saved it. Its old pages go
// first (extra pages of a scene are made again when the scene needs them),
// so a failure leaves none of them where OBS reads them.
lib::Resultado<void> paginas_de_hoy(const fs::path& disenos, const KitGuardado& vuelve) {
    auto r = quitar_paginas_kit(disenos);
    if (r) {
        auto escrito = escribir_kit(disenos, vuelve.kit, ::estudio::disenos::datos_ultimo_diseno(disenos, "", false),
                                    vuelve.origen, Anterior::Dejar);
        if (escrito) return {};
        r = lib::falla(escrito.error());
    }
    return lib::falla("Volví a tu kit anterior, pero no pude escribir sus páginas de nuevo (" + r.error() +
                      "); pídeme que escriba los diseños otra vez antes de usarlo en OBS.");
}

}  // namespace

lib::Resultado<Vuelta> volver_al_kit_anterior(const fs::path& disenos) {
    const fs::path kit = carpeta_kit(disenos), anterior = carpeta_kit_anterior(disenos);
    const bool hay_anterior = carpeta_real(anterior) && fs::is_regular_file(anterior / "kit.txt");
    // A kit that would not pass today's checks is not put back: it stays
    // set aside, and the saved kit stays as it is.
    std::optional<KitGuardado> vuelve;
    if (hay_anterior) {
        auto comprobado = anterior_comprobado(anterior);
        if (!comprobado) return lib::falla(comprobado.error());
        vuelve = std::move(comprobado).valor();
    }
    if (!carpeta_real(kit)) {
        if (!hay_anterior) return lib::falla(kSinKit);
        if (auto r = mover(anterior, kit); !r) return lib::falla(r.error());
        if (auto r = paginas_de_hoy(disenos, *vuelve); !r) return lib::falla(r.error());
        return Vuelta::Anterior;
    }
    if (!hay_anterior) {
        std::error_code e;
        fs::remove_all(anterior, e);
        if (auto r = mover(kit, anterior); !r) return lib::falla(r.error());
        return Vuelta::Apartado;
    }
    // Three renames in the same folder; a failure half-way leaves both kits
    // under a name of ours, never one lost.
    const fs::path entre = disenos / "kit.cambiando";
    std::error_code e;
    fs::remove_all(entre, e);
    if (auto r = mover(kit, entre); !r) return lib::falla(r.error());
    if (auto r = mover(anterior, kit); !r) {
        (void)mover(entre, kit);
        return lib::falla(r.error());
    }
    if (auto r = mover(entre, anterior); !r) return lib::falla(r.error());
    if (auto r = paginas_de_hoy(disenos, *vuelve); !r) return lib::falla(r.error());
    return Vuelta::Anterior;
}

}  // namespace estudio::a_medida
