#include "estudio/disenos/crear.hpp"

#include <filesystem>
#include <system_error>

#include "estudio/disenos/escritura.hpp"
#include "plataforma/datos.hpp"

namespace estudio::disenos {

namespace {

// Read back from the file system: a page that is not a regular file now
// (removed, or a folder in its place) is not ready.
bool todas_estan(const ConjuntoDisenos& conjunto) {
    for (const auto& [pieza, ruta] : conjunto) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(ruta, ec)) return false;
    }
    return true;
}

}  // namespace

lib::Resultado<DisenosCreados> crear_disenos(std::string_view tema, std::string_view nombre, std::string_view colores,
                                             std::string_view ambiente, std::string_view idioma) {
    const bool ingles = idioma == "en";
    auto elegido = tema_de_peticion(tema, colores, ambiente);
    if (!elegido) return lib::falla(elegido.error());

    lib::Resultado<ConjuntoDisenos> conjunto = ConjuntoDisenos{};
    if (elegido->id == kIdKit) {
        conjunto = escribir_con_kit(*elegido, nombre, colores, ingles);
    } else {
        // Always written anew: the streamer asked for them now.
        auto carpeta = plataforma::preparar_datos("disenos");
        if (!carpeta) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + carpeta.error());
        conjunto = escribir_disenos(*carpeta, *elegido, datos_ultimo_diseno(*carpeta, nombre, ingles));
        if (!conjunto) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + conjunto.error());
    }
    if (!conjunto) return lib::falla(conjunto.error());

    DisenosCreados creados;
    creados.paginas = conjunto->size();
    creados.verificado = todas_estan(*conjunto);
    creados.tema = std::move(elegido).valor();
    return creados;
}

}  // namespace estudio::disenos
