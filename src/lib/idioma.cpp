#include "lib/idioma.hpp"

#include "lib/base/utf8.hpp"
#include "plataforma/entorno.hpp"

namespace lib {
namespace {

// Only the first two letters count. Lower-casing those is enough: no other
// character lower-cases to an ASCII "e" or "n".
bool empieza_por_en(std::string_view t) {
    if (t.size() < 2) return false;
    auto bajo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return bajo(t[0]) == 'e' && bajo(t[1]) == 'n';
}

}  // namespace

bool idioma_ingles(std::optional<std::string_view> lang, plataforma::Registro& registro) {
    if (lang && utf8::valido(*lang) && empieza_por_en(*lang)) return true;
    auto v = registro.leer(plataforma::Raiz::UsuarioActual, plataforma::kClaveInternacional, "LocaleName");
    if (!v) return false;
    auto texto = v->como_texto();
    return texto && empieza_por_en(*texto);
}

bool idioma_ingles() {
    // A value that is not valid text counts as unset: on to the registry.
    auto lang = plataforma::entorno::leer("LANG");
    return idioma_ingles(lang ? std::optional<std::string_view>(*lang) : std::nullopt,
                         plataforma::registro_del_sistema());
}

}  // namespace lib
