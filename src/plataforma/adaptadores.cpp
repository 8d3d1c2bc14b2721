/*
 * Builds a list of hardware graphics adapters with UTF-8 names. One shared loop,
 * recorrer_adaptadores, decides what to keep and when to stop, while each platform's
 * adaptadores_graficos hands it a callback that fills one DescripcionAdaptador per index. The
 * callback reads DXGI on Windows and a JSON file elsewhere, both as UTF-16, so names take the same
 * conversion on either side. Setup trouble returns SinFabrica before the loop starts; SinHardware
 * comes only from the loop.
 */
#include "plataforma/adaptadores.hpp"

#include "lib/base/utf8.hpp"

#ifdef _WIN32
#include <windows.h>

#include <dxgi.h>
#else
#include <nlohmann/json.hpp>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "plataforma/windows_raiz.hpp"
#endif

namespace plataforma {

std::string nombre_de_descripcion(std::u16string_view unidades) {
    const std::size_t fin = unidades.find(u'\0');
    if (fin != std::u16string_view::npos) unidades = unidades.substr(0, fin);
    std::u32string puntos;
    puntos.reserve(unidades.size());
    for (std::size_t i = 0; i < unidades.size(); ++i) {
        const char16_t u = unidades[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < unidades.size() && unidades[i + 1] >= 0xDC00 && unidades[i + 1] <= 0xDFFF) {
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step
            // of i then passes over the low half.
            puntos.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unidades[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Only this unit is consumed: D83D followed by 0041 gives U+FFFD and then "A".
            puntos.push_back(U'\uFFFD');
        } else {
            puntos.push_back(u);
        }
    }
    return lib::utf8::codificar(puntos);
}

Adaptadores recorrer_adaptadores(const PedirAdaptador& pedir) {
    std::vector<AdaptadorGrafico> lista;
    for (unsigned i = 0; i < kIndicesAdaptador; ++i) {
        // Made anew for each index, so a field the callback leaves alone is zero instead of the
        // previous adapter's value.
        DescripcionAdaptador d;
        const Indice r = pedir(i, d);
        if (r == Indice::Fin) break;
        if (r == Indice::Ilegible || d.software) continue;
        AdaptadorGrafico a;
        a.nombre = nombre_de_descripcion(std::u16string_view(d.descripcion.data(), d.descripcion.size()));
        a.vendor_id = d.vendor_id;
        a.device_id = d.device_id;
        a.memoria_dedicada = d.memoria_dedicada;
        a.memoria_compartida = d.memoria_compartida;
        lista.push_back(std::move(a));
    }
    // An immediate Fin and eight skipped indices both end here.
    if (lista.empty()) return lib::falla(FalloAdaptadores::SinHardware);
    return lista;
}

#ifdef _WIN32

namespace {

using CrearFabrica = HRESULT(WINAPI*)(REFIID, void**);

}  // namespace

Adaptadores adaptadores_graficos() {
    // From System32 only, never from the program's or the current folder.
    HMODULE dxgi = LoadLibraryExW(L"dxgi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dxgi) return lib::falla(FalloAdaptadores::SinFabrica);
    auto crear = reinterpret_cast<CrearFabrica>(reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")));
    IDXGIFactory1* fabrica = nullptr;
    if (!crear || FAILED(crear(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&fabrica))) || !fabrica) {
        FreeLibrary(dxgi);
        return lib::falla(FalloAdaptadores::SinFabrica);
    }
    auto resultado = recorrer_adaptadores([fabrica](unsigned i, DescripcionAdaptador& d) {
        IDXGIAdapter1* adaptador = nullptr;
        // Every failure counts as the end of the list, not just the one DXGI gives for an index
        // past the last adapter.
        if (FAILED(fabrica->EnumAdapters1(i, &adaptador)) || !adaptador) return Indice::Fin;
        DXGI_ADAPTER_DESC1 desc{};
        const HRESULT hr = adaptador->GetDesc1(&desc);
        // Released before hr is looked at, so both outcomes give the reference back; desc is a
        // copy and stays usable.
        adaptador->Release();
        if (FAILED(hr)) return Indice::Ilegible;
        // The loop below copies exactly this many units, so a different length must stop the
        // build.
        static_assert(sizeof(desc.Description) / sizeof(desc.Description[0]) == kLargoDescripcion);
        for (std::size_t k = 0; k < kLargoDescripcion; ++k) d.descripcion[k] = static_cast<char16_t>(desc.Description[k]);
        d.vendor_id = desc.VendorId;
        d.device_id = desc.DeviceId;
        d.memoria_dedicada = desc.DedicatedVideoMemory;
        d.memoria_compartida = desc.SharedSystemMemory;
        d.software = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
        return Indice::Leido;
    });
    // The factory's code lives in the DLL, so it has to be released before the library is
    // unloaded. The result holds its own strings and numbers and outlives both.
    fabrica->Release();
    FreeLibrary(dxgi);
    return resultado;
}

#else

namespace {

// Splits characters above U+FFFF into a pair: U+1F600 leaves 0xF600, whose upper bits give D83D
// and lower ten bits DE00.
std::u16string a_utf16(std::string_view texto) {
    std::u16string u;
    for (const char32_t c : lib::utf8::decodificar(texto)) {
        if (c >= 0x10000) {
            u.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            u.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            u.push_back(static_cast<char16_t>(c));
        }
    }
    return u;
}

// A missing key or a value that is not a JSON boolean, such as 1 or "true", counts as false.
bool si(const nlohmann::json& j, const char* clave) {
    auto it = j.find(clave);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::string texto_de(const nlohmann::json& j, const char* clave) {
    auto it = j.find(clave);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Negative or fractional numbers, strings and missing keys all give zero.
template <class T>
T numero(const nlohmann::json& j, const char* clave) {
    auto it = j.find(clave);
    return it != j.end() && it->is_number_unsigned() ? it->get<T>() : T{};
}

}  // namespace

Adaptadores adaptadores_graficos() {
    const auto raiz = raiz_windows();
    if (!raiz) return lib::falla(FalloAdaptadores::SinFabrica);
    auto texto = lib::leer_archivo(*raiz / "dxgi.json", 1u << 20);
    if (!texto) return lib::falla(FalloAdaptadores::SinFabrica);
    auto j = ::json::interpretar(*texto);
    if (!j || !j->is_object() || !j->contains("adaptadores") || !(*j)["adaptadores"].is_array())
        return lib::falla(FalloAdaptadores::SinFabrica);
    const nlohmann::json lista = (*j)["adaptadores"];
    return recorrer_adaptadores([&lista](unsigned i, DescripcionAdaptador& d) {
        // An element that is not an object ends the list like an index past the end, so the
        // elements after it are not read.
        if (i >= lista.size() || !lista[i].is_object()) return Indice::Fin;
        const nlohmann::json& a = lista[i];
        if (si(a, "ilegible")) return Indice::Ilegible;
        const std::u16string u = a_utf16(texto_de(a, "descripcion"));
        // Longer text is cut at 128 units, and a pair split by the cut ends as U+FFFD in the name.
        // Shorter text leaves zeros, where the name stops.
        for (std::size_t k = 0; k < kLargoDescripcion && k < u.size(); ++k) d.descripcion[k] = u[k];
        d.vendor_id = numero<std::uint32_t>(a, "vendor_id");
        d.device_id = numero<std::uint32_t>(a, "device_id");
        d.memoria_dedicada = numero<std::uint64_t>(a, "dedicada");
        d.memoria_compartida = numero<std::uint64_t>(a, "compartida");
        d.software = si(a, "software");
        return Indice::Leido;
    });
}

#endif

}  // namespace plataforma
