#include "estudio/a_medida/comandos.hpp"

#include <QCoroFuture>

#include "estudio/a_medida/deshacer.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/pool.hpp"

namespace estudio::a_medida {

namespace {

QCoro::Task<lib::Respuesta> estudio_volver_kit_anterior(lib::Llamada) {
    auto trabajo = lib::en_pool([] { return volver_al_kit_anterior(disenos::carpeta_disenos()); });
    auto r = co_await std::move(trabajo);
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return nlohmann::json({{"recuperado", *r == Vuelta::Anterior}});
}

}  // namespace

// Contracts:
//   estudio_volver_kit_anterior {} → {recuperado}: true when the kit the last
//     made-to-measure job replaced is the saved kit again (the undone one
//     waits in kit.anterior), false when there was none and the job's kit was
//     set aside. Fails with a Spanish text when there is no kit at all, the
//     previous kit does not pass today's checks (nothing moves), or a folder
//     or its pages cannot be written. OBS is not touched: the job's receipt undoes
//     that through its snapshot.
void registrar(lib::Tabla& tabla) {
    tabla.agregar(lib::asincrono("estudio_volver_kit_anterior", {}, &estudio_volver_kit_anterior));
}

}  // namespace estudio::a_medida
