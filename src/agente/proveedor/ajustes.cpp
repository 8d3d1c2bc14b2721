#include "agente/proveedor/ajustes.hpp"

#include <system_error>

#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor.hpp"
#include "lib/url_base_api.hpp"
#include "nube/alta.hpp"
#include "nube/config_ia.hpp"
#include "nube/secreto.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/entorno.hpp"

namespace agente::proveedor {

Proveedor proveedor_nube(std::string_view base, std::string_view clave) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    Proveedor p;
    p.base = std::string(base);
    p.clave = std::string(clave);
    return p;
}

std::optional<Proveedor> proveedor_nube_propia() {
    auto base = lib::url_base_api();
    if (!base) return std::nullopt;
    auto token = nube::leer_token();
    if (!token) return std::nullopt;
    std::string_view b = *base;
    while (!b.empty() && b.back() == '/') b.remove_suffix(1);
    auto p = proveedor_nube(std::string(b) + std::string(nube::kRutaIa), *token);
    p.token_del_dispositivo = true;
    return p;
}

bool nube_ia_disponible() { return lib::url_base_api().ok(); }

std::optional<Proveedor> config() {
    auto ruta = nube::config_ia();
    if (!ruta) return std::nullopt;
    auto p = proveedor_nube(ruta->url, ruta->credencial);
    p.token_del_dispositivo = ruta->token_del_dispositivo;
    return p;
}

std::optional<std::string> validar_clave(std::string_view clave) {
    const std::string_view t = lib::utf8::recortar(clave);
    if (t.substr(0, kPrefijoClave.size()) != kPrefijoClave) return std::nullopt;
    if (t.size() < kLargoMinimo || t.size() > kLargoMaximo) return std::nullopt;
    for (char c : t.substr(kPrefijoClave.size())) {
        const bool bien = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        if (!bien) return std::nullopt;
    }
    return std::string(t);
}

std::string texto_clave_rechazada() {
    return "Eso no parece una clave de la API de Anthropic (empieza por " + std::string(kPrefijoClave) + ").";
}

lib::Resultado<std::filesystem::path> ruta_ia() {
    auto datos = plataforma::preparar_datos();
    if (!datos) return lib::falla(std::move(datos).error());
    return *datos / "ia.json";
}

namespace {

// The key of ia.json when it reads back for this user and has the vendor's
// form; every failure on the way is silent.
std::optional<std::string> clave_guardada() {
    auto ruta = ruta_ia();
    if (!ruta) return std::nullopt;
    auto texto = lib::leer_archivo(*ruta, 64u << 10);
    if (!texto) return std::nullopt;
    auto plano = nube::leer_secreto(*texto);
    if (!plano) return std::nullopt;
    auto valor = json::interpretar(*plano);
    if (!valor || !valor->is_object()) return std::nullopt;
    auto it = valor->find("clave");
    if (it == valor->end() || !it->is_string()) return std::nullopt;
    auto clave = validar_clave(it->get_ref<const std::string&>());
    if (clave) lib::fijar_secreto("ia", *clave);
    return clave;
}

bool clave_en_entorno() {
    auto valor = plataforma::entorno::leer("ANTHROPIC_API_KEY");
    return valor && lib::utf8::valido(*valor) && validar_clave(*valor).has_value();
}

}  // namespace

nlohmann::ordered_json ia_estado() {
    nlohmann::ordered_json r;
    if (auto ruta = nube::config_ia()) {
        r["motor"] = "nube";
        r["modelo"] = kModeloBase;
        // The developer's environment pair is not the cloud AI included with
        // the program: say where it comes from.
        r["origen"] = ruta->token_del_dispositivo ? "incluida" : "entorno";
    } else if (nube_ia_disponible()) {
        r["motor"] = "nube-pendiente";
        r["modelo"] = kModeloBase;
        r["origen"] = "incluida";
    } else {
        r["motor"] = "tabla";
        r["modelo"] = nullptr;
        r["origen"] = nullptr;
    }
    if (clave_en_entorno()) r["clave"] = "entorno";
    else if (clave_guardada()) r["clave"] = "guardada";
    else r["clave"] = nullptr;
    return r;
}

lib::Resultado<void> guardar_clave(std::string_view clave) {
    auto buena = validar_clave(clave);
    if (!buena) return lib::falla(texto_clave_rechazada());
    lib::fijar_secreto("ia", *buena);
    nlohmann::ordered_json guardado;
    guardado["clave"] = *buena;
    auto secreto = nube::guardar_secreto(json::compacto(guardado));
    if (!secreto) return lib::falla(std::move(secreto).error());
    auto ruta = ruta_ia();
    if (!ruta) return lib::falla(std::move(ruta).error());
    return lib::escribir_archivo_atomico(*ruta, *secreto);
}

void olvidar_clave() {
    auto ruta = ruta_ia();
    if (!ruta) return;
    std::error_code ec;
    std::filesystem::remove(*ruta, ec);
}

}  // namespace agente::proveedor
