/*
 * Turns a JSON request into one VoiceMeeter parameter and value, writes it, and can put the old
 * value back from the receipt. leer_cambio picks the variant and gathers its fields, construir and
 * Lector type them, and parametro checks the result against the limits of the running edition
 * before any write. aplicar and deshacer take the same path from there: ask the edition, read,
 * write, read back. The constant tables are the only state here; the library handle belongs to the
 * caller.
 */
#include "estudio/voicemeeter/cambios.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/mensajes.hpp"
#include "lib/base/numeros.hpp"

namespace estudio::voicemeeter {

namespace {

using Json = nlohmann::json;

// edicion finds a row by the enum's number minus one, so the rows must stay in the order Basico,
// Banana, Potato. Banana's 3, 2, 3, 2 are physical inputs, virtual inputs, A buses and B buses,
// giving 5 inputs and 5 outputs.
const Edicion kEdiciones[] = {
    {TipoVoicemeeter::Basico, "basico", "Voicemeeter", 2, 1, 1, 1},
    {TipoVoicemeeter::Banana, "banana", "Voicemeeter Banana", 3, 2, 3, 2},
    {TipoVoicemeeter::Potato, "potato", "Voicemeeter Potato", 5, 3, 5, 3},
};

// kTags, kVariantes, kCampos and the cases of construir share one index: position 4 is "ruta",
// Cambio::Ruta, its three fields and the default case. A new kind of change must go at the same
// place in all four.
const std::vector<std::string> kTags = {"gananciaEntrada", "silencioEntrada", "gananciaSalida", "silencioSalida",
                                        "ruta"};
const char* kVariantes[] = {"Cambio::GananciaEntrada", "Cambio::SilencioEntrada", "Cambio::GananciaSalida",
                            "Cambio::SilencioSalida", "Cambio::Ruta"};
const std::vector<std::vector<const char*>> kCampos = {
    {"indice", "db"}, {"indice", "silenciada"}, {"indice", "db"}, {"indice", "silenciada"},
    {"indice", "ruta", "activa"}};

// One field's value, or the reader's message naming the variant.
struct Lector {
    const char* variante;
    // Holds the first failure alone. Later ones leave it as it is and return a zero value, so
    // construir needs no checks of its own.
    std::optional<std::string> error;

    void tipo(const Json& v, const char* esperado) {
        if (!error) error = json::error_tipo(json::describir(v), esperado) + " in " + variante;
    }
    // A negative integer such as -1 has the right type but a bad value and gets the value message;
    // 1.5 or a string gets the type message.
    std::uint64_t indice(const Json& v) {
        if (v.is_number_unsigned()) return v.get<std::uint64_t>();
        // Values built in memory keep small integers signed.
        if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
        if (v.is_number_integer() && !error)
            error = json::error_valor(json::describir(v), "u64") + " in " + variante;
        else tipo(v, "u64");
        return 0;
    }
    float db(const Json& v) {
        if (v.is_number()) return static_cast<float>(v.get<double>());
        tipo(v, "f32");
        return 0;
    }
    bool booleano(const Json& v) {
        if (v.is_boolean()) return v.get<bool>();
        tipo(v, "a boolean");
        return false;
    }
    std::string texto(const Json& v) {
        if (v.is_string()) return v.get<std::string>();
        tipo(v, "a string");
        return {};
    }
};

// Braced initialisers are evaluated left to right, so with two bad fields the index is the one
// reported. The returned Cambio means nothing when l.error is set.
Cambio construir(std::size_t variante, const std::vector<const Json*>& v, Lector& l) {
    switch (variante) {
        case 0: return GananciaEntrada{l.indice(*v[0]), l.db(*v[1])};
        case 1: return SilencioEntrada{l.indice(*v[0]), l.booleano(*v[1])};
        case 2: return GananciaSalida{l.indice(*v[0]), l.db(*v[1])};
        case 3: return SilencioSalida{l.indice(*v[0]), l.booleano(*v[1])};
        default: {
            Ruta r;
            r.indice = l.indice(*v[0]);
            r.ruta = l.texto(*v[1]);
            r.activa = l.booleano(*v[2]);
            return r;
        }
    }
}

std::string nombre_de(std::string_view patron_izq, std::uint64_t i, std::string_view resto) {
    return std::string(patron_izq) + "[" + std::to_string(i) + "]." + std::string(resto);
}

}  // namespace

const Edicion& edicion(TipoVoicemeeter tipo) { return kEdiciones[static_cast<int>(tipo) - 1]; }

std::vector<std::string> buses(TipoVoicemeeter tipo) {
    const auto& e = edicion(tipo);
    std::vector<std::string> b;
    for (unsigned i = 1; i <= e.a; ++i) b.push_back("A" + std::to_string(i));
    for (unsigned i = 1; i <= e.b; ++i) b.push_back("B" + std::to_string(i));
    return b;
}

lib::Resultado<std::size_t> variante_cambio(std::string_view tag) {
    for (std::size_t i = 0; i < kTags.size(); ++i)
        if (kTags[i] == tag) return i;
    return lib::falla(json::variante_desconocida(tag, kTags));
}

// Takes two shapes of the same change: {"que":"ruta","indice":0,"ruta":"A1","activa":true} or
// ["ruta",0,"A1",true]. Fields are gathered in kCampos order and converted only afterwards, so a
// missing field is reported ahead of a wrongly typed one. Unknown object keys are ignored, while
// an array must have the exact length.
lib::Resultado<Cambio> leer_cambio(const Json& valor) {
    std::size_t variante = 0;
    std::vector<const Json*> campos;
    if (valor.is_object()) {
        auto que = valor.find("que");
        if (que == valor.end()) return lib::falla(json::campo_faltante("que"));
        if (!que->is_string()) return lib::falla(json::error_tipo(json::describir(*que), "variant identifier"));
        auto v = variante_cambio(que->get<std::string>());
        if (!v) return lib::falla(v.error());
        variante = *v;
        for (const char* campo : kCampos[variante]) {
            auto it = valor.find(campo);
            if (it == valor.end()) return lib::falla(json::campo_faltante(campo));
            // Points into valor instead of copying, which holds because valor outlives the vector.
            campos.push_back(&*it);
        }
    } else if (valor.is_array()) {
        if (valor.empty()) return lib::falla(json::campo_faltante("que"));
        if (!valor[0].is_string()) return lib::falla(json::error_tipo(json::describir(valor[0]), "variant identifier"));
        auto v = variante_cambio(valor[0].get<std::string>());
        if (!v) return lib::falla(v.error());
        variante = *v;
        const std::size_t n = kCampos[variante].size();
        // The tag takes the first place, hence the minus one: ["gananciaEntrada",0] has 1 element
        // where 2 are needed. Without this check construir would index beyond campos.
        if (valor.size() - 1 != n)
            return lib::falla(json::error_longitud(valor.size() - 1, "struct variant " + std::string(kVariantes[variante]) +
                                                                         " with " + std::to_string(n) + " elements"));
        for (std::size_t i = 1; i < valor.size(); ++i) campos.push_back(&valor[i]);
    } else {
        return lib::falla(json::error_tipo(json::describir(valor), "internally tagged enum Cambio"));
    }
    Lector l{kVariantes[variante], std::nullopt};
    lib::Resultado<Cambio> c = construir(variante, campos, l);
    if (l.error) return lib::falla(*l.error);
    return c;
}

lib::Resultado<Parametro> parametro(const Cambio& cambio, TipoVoicemeeter tipo) {
    const auto& e = edicion(tipo);
    const bool de_entrada = std::holds_alternative<GananciaEntrada>(cambio) ||
                            std::holds_alternative<SilencioEntrada>(cambio) || std::holds_alternative<Ruta>(cambio);
    const std::uint64_t indice = std::visit([](const auto& c) { return c.indice; }, cambio);
    const unsigned tope = de_entrada ? e.entradas() : e.salidas();
    // Indexes start at zero and the message counts from one: index 5 on Banana says "Voicemeeter
    // Banana tiene 5 entradas; la 6 no existe".
    if (indice >= tope)
        return lib::falla(std::string(e.nombre) + " tiene " + std::to_string(tope) +
                          (de_entrada ? " entradas; la " : " salidas; la ") + std::to_string(indice + 1) +
                          " no existe");
    // Gains outside the range go to the nearest limit and are not refused: 20 becomes 12 and -80
    // becomes -60. The finite test comes first, since clamp would turn infinity into 12 and has no
    // useful answer for NaN.
    auto ganancia = [](float db) -> lib::Resultado<float> {
        if (!std::isfinite(db)) return lib::falla("Esa ganancia no es un número");
        return std::clamp(db, -60.0f, 12.0f);
    };
    if (auto* g = std::get_if<GananciaEntrada>(&cambio)) {
        auto v = ganancia(g->db);
        if (!v) return lib::falla(v.error());
        return Parametro{nombre_de("Strip", indice, "Gain"), *v};
    }
    if (auto* g = std::get_if<GananciaSalida>(&cambio)) {
        auto v = ganancia(g->db);
        if (!v) return lib::falla(v.error());
        return Parametro{nombre_de("Bus", indice, "Gain"), *v};
    }
    if (auto* s = std::get_if<SilencioEntrada>(&cambio))
        return Parametro{nombre_de("Strip", indice, "Mute"), s->silenciada ? 1.0f : 0.0f};
    if (auto* s = std::get_if<SilencioSalida>(&cambio))
        return Parametro{nombre_de("Bus", indice, "Mute"), s->silenciada ? 1.0f : 0.0f};
    const auto& r = std::get<Ruta>(cambio);
    // Every edition names its routes after its buses, the basic one too
    // (Strip[i].A1, Strip[i].B1): VoiceMeeter knows no Strip[i].A.
    std::string sufijo;
    // The route must equal one of the edition's buses, so request text that matches none never
    // becomes part of a parameter name. On the basic edition "A1" and "B1" pass and "A2" is
    // refused.
    for (const auto& b : buses(tipo))
        if (b == r.ruta) sufijo = b;
    if (sufijo.empty()) return lib::falla(std::string(e.nombre) + " no tiene la salida «" + r.ruta + "»");
    return Parametro{nombre_de("Strip", indice, sufijo), r.activa ? 1.0f : 0.0f};
}

nlohmann::ordered_json escribir_campo_f32(float x) {
    if (!std::isfinite(x)) return nullptr;
    char buf[64];
    // The shortest form of a float needs far fewer than 64 characters, so ec is not consulted.
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, x);
    // The double nearest to the float's shortest decimal is written back with
    // those same digits by the JSON writer.
    return lib::leer_decimal(std::string_view(buf, static_cast<std::size_t>(fin - buf))).value_or(0.0);
}

nlohmann::ordered_json recibo_en_json(const ReciboVm& r) {
    nlohmann::ordered_json j;
    j["parametro"] = r.parametro;
    j["antes"] = escribir_campo_f32(r.antes);
    j["despues"] = escribir_campo_f32(r.despues);
    j["verificado"] = r.verificado;
    return j;
}

lib::Resultado<TipoVoicemeeter> leer_tipo(const voicemeeter_dll::DllVoicemeeter& dll) {
    std::int32_t codigo = 0;
    const std::int32_t r = dll.tipo(&codigo);
    if (r == -2) return lib::falla(std::string(NO_ABIERTO));
    if (r != 0)
        return lib::falla("Voicemeeter no dio su edición" + voicemeeter_dll::motivo(r) + " (código " + std::to_string(r) +
                          ")");
    // The range test guards the cast, because edicion uses the value as a table index.
    if (codigo < 1 || codigo > 3)
        return lib::falla("Este Voicemeeter (tipo " + std::to_string(codigo) + ") no lo conozco");
    return static_cast<TipoVoicemeeter>(codigo);
}

// The order matters: the edition fixes the limits and route names, and the old value has to be
// read before the write or the receipt would have nothing to restore. intento may be null; when
// given, it is filled in as the steps succeed.
lib::Resultado<ReciboVm> aplicar(const voicemeeter_dll::DllVoicemeeter& dll, const Cambio& cambio,
                                 Intento* intento) {
    auto tipo = leer_tipo(dll);
    if (!tipo) return lib::falla(tipo.error());
    auto p = parametro(cambio, *tipo);
    if (!p) return lib::falla(p.error());
    auto antes = voicemeeter_dll::leer(dll, p->nombre);
    if (!antes) return lib::falla(antes.error());
    if (intento) *intento = Intento{p->nombre, *antes, false};
    auto w = voicemeeter_dll::escribir(dll, p->nombre, p->valor);
    if (!w) return lib::falla(w.error());
    if (intento) intento->escrito = true;
    auto despues = voicemeeter_dll::leer(dll, p->nombre);
    // The write happened: say so rather than a plain failure.
    if (!despues)
        return lib::falla("Voicemeeter tomó el cambio de " + p->nombre +
                          " pero no se pudo leer cómo quedó (estado desconocido): " + despues.error());
    // Compares with the value sent, after the clamp: a request for 20 dB goes out as 12, and 12
    // read back counts as verified. The margin of 0.05 absorbs rounding in gains, while a switch
    // that did not move is off by 1.
    return ReciboVm{p->nombre, *antes, *despues, std::fabs(*despues - p->valor) < 0.05f};
}

// Looks for the receipt's name among those built for the running edition, so a receipt cannot
// steer a write to some other parameter. One taken on Potato for Strip[6].Gain is refused while
// Banana runs, whose strips are 0 to 4.
lib::Resultado<ReciboVm> deshacer(const voicemeeter_dll::DllVoicemeeter& dll, const ReciboVm& recibo) {
    auto tipo = leer_tipo(dll);
    if (!tipo) return lib::falla(tipo.error());
    const auto& e = edicion(*tipo);
    bool conocido = false;
    for (unsigned i = 0; i < e.entradas() && !conocido; ++i) {
        std::vector<std::string> nombres = {nombre_de("Strip", i, "Gain"), nombre_de("Strip", i, "Mute")};
        for (const auto& b : buses(*tipo)) nombres.push_back(nombre_de("Strip", i, b));
        nombres.push_back(nombre_de("Strip", i, "A"));
        nombres.push_back(nombre_de("Strip", i, "B"));
        for (const auto& n : nombres) conocido = conocido || n == recibo.parametro;
    }
    for (unsigned j = 0; j < e.salidas() && !conocido; ++j)
        conocido = recibo.parametro == nombre_de("Bus", j, "Gain") || recibo.parametro == nombre_de("Bus", j, "Mute");
    if (!conocido || !std::isfinite(recibo.antes)) return lib::falla(std::string(NO_SE_DESHACER));
    // The value now in place becomes antes in the new receipt, so the undo can itself be undone.
    auto actual = voicemeeter_dll::leer(dll, recibo.parametro);
    if (!actual) return lib::falla(actual.error());
    auto w = voicemeeter_dll::escribir(dll, recibo.parametro, recibo.antes);
    if (!w) return lib::falla(w.error());
    auto despues = voicemeeter_dll::leer(dll, recibo.parametro);
    if (!despues)
        return lib::falla("Voicemeeter tomó el cambio de " + recibo.parametro +
                          " pero no se pudo leer cómo quedó (estado desconocido): " + despues.error());
    return ReciboVm{recibo.parametro, *actual, *despues, std::fabs(*despues - recibo.antes) < 0.05f};
}

}  // namespace estudio::voicemeeter
