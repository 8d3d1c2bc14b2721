#pragma once
// The made-to-measure design job: from the streamer's sheet, the model writes
// a whole kit (its record and style sheet first, then the seven pieces in
// three groups at once), every part checked and corrected; the pieces are
// photographed and the model looks at its own work once; then one cost line,
// the save (the previous kit kept in kit.anterior), and at the very end a
// snapshot of OBS and the design sources switched to the new pages.
//
// With a change ("cambio") and a saved kit, the saved kit is changed instead.
//
// While it runs, the job tells the front end how far it got through the event
// kEventoAvance: the stage, each attempt of each part, and each photo as it
// is taken (the image itself, so the streamer sees the pieces come in).

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/proveedor/ajustes.hpp"
#include "estudio/a_medida/generar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"
#include "obs/acciones/recibo.hpp"
#include "obs/canal.hpp"
#include "obs/estado.hpp"

namespace estudio::a_medida {

inline constexpr std::string_view kEventoAvance = "david://diseno-a-medida";

namespace textos {
inline constexpr const char* kSinFicha =
    "Para diseñar a medida necesito su ficha: canal, juego, estilo, colores y el concepto elegido.";
inline constexpr const char* kSinIa =
    "Para diseñar a medida hace falta la IA de david, y ahora no responde. Prueba en un rato.";
inline constexpr const char* kNoGuardo = "No pude guardar el kit: ";
inline constexpr const char* kUltima = "El kit no pasó la última comprobación de david: ";
inline constexpr const char* kAntesKit = "su kit anterior (guardado en kit.anterior)";
inline constexpr const char* kAntesNada = "—";
inline constexpr const char* kSinMirarAqui = "sin mirar: aquí no se pueden sacar fotos";
inline constexpr const char* kSinMirarNinguna = "sin mirar: no salió ninguna foto";
inline constexpr const char* kRutaMala = "Esa ruta no se puede abrir";
inline constexpr const char* kGuia = "{{david:guia:revision-con-ojos}}";
}  // namespace textos

struct Encargo {
    std::string ficha;
    std::string cambio;
    std::string idioma;
    std::uint64_t cuando = 0;
};

// The photo of one page file (with a URL fragment, maybe empty) at a viewport
// and scale, on screen or off it → JPEG (or PNG) bytes, or a text.
using Fotografo = std::function<QCoro::Task<lib::Resultado<std::string>>(
    std::filesystem::path pagina, std::string fragmento, std::uint32_t ancho, std::uint32_t alto, double escala,
    bool en_pantalla)>;
// Points the design sources of OBS at the kit's pages; how many it switched.
// The caller of the job gives it (it lives with the chat's design action).
using Refrescar = std::function<QCoro::Task<std::size_t>(obs::Canal& canal)>;

// What the job reaches outside itself. An empty photographer means no photo
// can be taken here; an empty OBS state, no OBS at the end.
struct Enchufes {
    Fotografo fotos;
    Refrescar refrescar;
    std::shared_ptr<obs::EstadoObs> obs;
    std::filesystem::path disenos;  // the designs folder
    std::filesystem::path respaldos;  // the backups folder (snapshots and costs); empty: none
    // Where the job's photo copies go: a private folder of its own is made
    // inside (and removed again).
    std::filesystem::path trabajo;
};

QCoro::Task<lib::Resultado<obs::acciones::Recibo>> disenar_a_medida(Encargo encargo, Enchufes enchufes);

// ---- The pieces of the job, for its tests ------------------------------------

// The model, effort, request id and limits of the job's requests, from the
// cloud route's settings and the two environment values (exactly as set).
agente::proveedor::Proveedor ajustes_diseno(agente::proveedor::Proveedor nube, const std::optional<std::string>& modelo,
                                            const std::optional<std::string>& esfuerzo, std::string peticion);

// The text that stands for the streamer: the sheet, with the change appended.
std::string ficha_efectiva(std::string_view ficha, std::string_view cambio, const std::optional<Origen>& guardado);

std::string lista_de_fuentes();
std::string sistema_disenador();
std::string brief(std::string_view ficha, bool ingles);
std::string texto_cambio(std::string_view brief, const Kit& base);
std::string texto_sistema_del_kit(std::string_view brief);
std::string texto_grupo(std::string_view brief, const Kit& sistema, const Grupo& grupo);

// The three groups of the second part, in their order.
const std::vector<Grupo>& grupos_de_piezas();

// How each piece is photographed and what the model is told it sees.
struct AjusteFoto {
    std::string fragmento;
    std::uint32_t ancho = 1920;
    std::uint32_t alto = 1080;
    double escala = 0.5;
    std::string leyenda;
};
AjusteFoto ajuste_foto(disenos::Pieza pieza);

// The cost line of the job, written when it cost anything; the dollars.
double apuntar_coste_diseno(const UsoDiseno& uso, const std::string& modelo, std::uint64_t cuando,
                            const std::filesystem::path& respaldos);

// "image/png" for bytes that begin with PNG's signature, else "image/jpeg".
std::string tipo_imagen(std::string_view bytes);

}  // namespace estudio::a_medida
