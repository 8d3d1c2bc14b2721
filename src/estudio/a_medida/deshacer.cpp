#include "estudio/a_medida/deshacer.hpp"

#include <system_error>

#include "estudio/a_medida/kit.hpp"
#include "lib/base/archivos.hpp"

namespace estudio::a_medida {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSinKit = "No hay ningún kit a medida guardado que deshacer.";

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

}  // namespace

lib::Resultado<Vuelta> volver_al_kit_anterior(const fs::path& disenos) {
    const fs::path kit = carpeta_kit(disenos), anterior = carpeta_kit_anterior(disenos);
    const bool hay_anterior = carpeta_real(anterior) && fs::is_regular_file(anterior / "kit.txt");
    if (!carpeta_real(kit)) {
        if (!hay_anterior) return lib::falla(kSinKit);
        if (auto r = mover(anterior, kit); !r) return lib::falla(r.error());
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
    return Vuelta::Anterior;
}

}  // namespace estudio::a_medida
