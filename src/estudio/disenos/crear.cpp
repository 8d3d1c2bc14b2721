#include "estudio/disenos/crear.hpp"

#include <filesystem>
#include <system_error>

#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/previas.hpp"
#include "lib/base/cuenta.hpp"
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

lib::Resultado<std::pair<obs::acciones::Recibo, Tema>> crear_disenos(std::string_view tema, std::string_view nombre,
                                                                      std::string_view colores,
                                                                      std::string_view ambiente,
                                                                      std::string_view idioma, std::uint64_t cuando) {
    const bool ingles = idioma == "en";
    auto elegido = tema_de_peticion(tema, colores, ambiente);
    if (!elegido) return lib::falla(elegido.error());

    // The pages this write replaces go with its receipt, so its undo can put them back.
    auto previas = guardar_previas(elegido->id, cuando);
    if (!previas) return lib::falla(previas.error());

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
    anotar_escritas(previas->value_or(""));

    obs::acciones::Recibo recibo;
    recibo.accion = "estudio.crear_disenos";
    recibo.titulo = "Diseños «" + elegido->nombre + "»";
    recibo.antes = "\u2014";
    recibo.despues = lib::cuenta(conjunto->size(), "diseño listo", "diseños listos") + " en el estudio";
    recibo.verificado = todas_estan(*conjunto);
    recibo.respaldo = previas->value_or("");
    recibo.reversible = true;
    recibo.cuando = cuando;
    return std::pair{std::move(recibo), std::move(elegido).valor()};
}

}  // namespace estudio::disenos
