// The registry's store file (`registro.json`) as anything could leave it:
// reading it never crashes (a value 300,000 levels deep once crashed every
// launch), a change sets a damaged store aside and works, and what was
// written reads back.

#include "comun.hpp"
#include "comun_archivos.hpp"

#include "plataforma/registro.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    using plataforma::Raiz;
    const auto ruta = fuzz::plantar("registro.json", fuzz::texto(datos, n));
    plataforma::RegistroEnArchivo r(ruta);
    if (auto v = r.leer(Raiz::Maquina, plataforma::kClaveCriptografia, "MachineGuid"); v.ok())
        (void)v->como_texto();
    (void)r.existe_clave(Raiz::UsuarioActual, plataforma::kClaveInternacional);

    const auto valor = plataforma::ValorRegistro::sz("\"/opt/david/david\"");
    auto escrito = r.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "david", valor);
    FUZZ_EXIGIR(escrito.ok());
    auto leido = plataforma::RegistroEnArchivo(ruta).leer(Raiz::UsuarioActual, plataforma::kClaveRun, "david");
    FUZZ_EXIGIR(leido.ok());
    FUZZ_EXIGIR(*leido == valor);
    return 0;
}
