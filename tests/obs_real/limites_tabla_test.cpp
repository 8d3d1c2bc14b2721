// Every kind this OBS offers and every setting the table of what may be
// written into OBS names, sent to the real OBS at the table's own bounds (the
// smallest and the largest value each row allows, files as real files of the
// row's kind), then all settings of a kind at once, then the worst
// combinations: the largest letter with line wrapping over the longest text,
// the largest slideshow size with the fastest slides, the largest crop and
// then a scale filter. Each case is judged first as the last gate before the
// wire judges it, on the settings OBS will hold (the kind's defaults read from
// this OBS under what is written), and only what the gate lets through is
// sent. Then each row written over a source that already holds every setting
// at its largest, texts written one after another into the same source with
// different letters of the set (OBS keeps every letter it drew), and the
// budgets at their bounds: a source of the largest size with as many picture
// filters as one source may carry, and as many of the largest sources as one
// plan may make. OBS must answer GetVersion after each. The cases come from
// the table itself, so a row added later is proven here with no edit.
//
// A bound wider than what OBS survives ends OBS, so this test runs an OBS of
// its own (the harness in a folder beside the shared one), restarted when a
// case ends it; the shared OBS of the other tests is never at risk.

#include "obs/reglas_ajustes.hpp"
#include "obs/reglas_efectivas.hpp"
#include "obs/tabla_ajustes.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <iostream>

#include "lib/base/utf8.hpp"

namespace obs_real_limites_tabla_test {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
namespace ra = obs::reglas_ajustes;
using Peticiones = std::vector<std::pair<std::string, json>>;

// Long enough for OBS to draw each case at the harness's 10 fps: the cases
// that ended OBS while probing it did so within 110 ms of being made (a case
// that ends it later is caught by the next one, and the message names both).
constexpr int kDibujarMs = 150;
// A run that ends OBS more often than this is broken everywhere, not at one bound.
constexpr int kReinicios = 8;

// ---- Real files of each kind the rows open ----------------------------------------

void escribir(const fs::path& ruta, const std::string& bytes) {
    fs::create_directories(ruta.parent_path());
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f << bytes;
}

void poner16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void poner32(std::string& s, std::uint32_t v) {
    poner16(s, v & 0xFFFF);
    poner16(s, v >> 16);
}

// A 16×16 picture, 32 bits a pixel, bottom-up.
std::string bmp() {
    const std::uint32_t lado = 16, datos = lado * lado * 4;
    std::string s = "BM";
    poner32(s, 54 + datos);
    poner32(s, 0);
    poner32(s, 54);
    poner32(s, 40);
    poner32(s, lado);
    poner32(s, lado);
    poner16(s, 1);
    poner16(s, 32);
    for (int i = 0; i < 6; ++i) poner32(s, i == 1 ? datos : 0);
    for (std::uint32_t i = 0; i < lado * lado; ++i) s += std::string("\x30\x60\xc0\xff", 4);
    return s;
}

// A second of a stereo tone at 48 kHz, so the audio filters have sound to work on.
std::string wav() {
    const std::uint32_t muestras = 48000, datos = muestras * 4;
    std::string s = "RIFF";
    poner32(s, 36 + datos);
    s += "WAVEfmt ";
    poner32(s, 16);
    poner16(s, 1);
    poner16(s, 2);
    poner32(s, 48000);
    poner32(s, 48000 * 4);
    poner16(s, 4);
    poner16(s, 16);
    s += "data";
    poner32(s, datos);
    for (std::uint32_t i = 0; i < muestras; ++i) {
        const unsigned v = (i / 50) % 2 ? 0x2000u : 0xE000u;  // a square wave at 480 Hz
        poner16(s, v);
        poner16(s, v);
    }
    return s;
}

std::string pagina() { return "<!doctype html><html><body style=\"background:#c06030\">david</body></html>\n"; }

// The extensions this test can make a real file of, and the file.
std::string contenido_de(std::string_view ext) {
    if (ext == "bmp") return bmp();
    if (ext == "wav") return wav();
    if (ext == "html" || ext == "htm") return pagina();
    return {};
}

// The first of the row's extensions this test can make a file of; empty when none.
std::string extension_posible(const ra::Fila& f) {
    for (auto ext : ra::partes(f.extensiones, ' '))
        if (!contenido_de(ext).empty()) return std::string(ext);
    return {};
}

// The path the table gives, with the extension swapped for `ext` and no longer
// than it was; the file is made.
std::string con_archivo(const std::string& ruta, const std::string& ext) {
    if (ruta.empty()) return ruta;
    std::string r = ruta.substr(0, ruta.rfind('.') + 1) + ext;
    const auto barra = r.rfind('/');
    while (r.size() > ruta.size() && r.size() > barra + 2 + ext.size()) r.erase(barra + 1, 1);
    escribir(r, contenido_de(ext));
    return r;
}

// The row's value with its files made real: a path (or every path of a list)
// of a kind this test can write.
json con_archivos(const ra::Fila& f, json v) {
    if (f.tipo != ra::Tipo::archivo && f.tipo != ra::Tipo::archivos) return v;
    const std::string ext = extension_posible(f);
    if (ext.empty()) {
        ADD_FAILURE() << "no sé hacer un archivo de ninguna de estas extensiones: " << f.extensiones
                      << " (la fila «" << f.clave << "» de " << f.tipos << ")";
        return v;
    }
    if (v.is_string()) return con_archivo(v.get<std::string>(), ext);
    for (auto& e : v)
        if (e.is_object() && e.contains("value") && e["value"].is_string())
            e["value"] = con_archivo(e["value"].get<std::string>(), ext);
    return v;
}

// ---- The cases -------------------------------------------------------------------------

struct Caso {
    ra::Clase clase;
    std::string tipo;
    std::string que;  // what is sent, in a line: named when OBS does not live through it
    json ajustes;
    // Filters go on a source made for them; a second filter may follow (scale after crop).
    json fuente;  // the colour source's settings for a filter case (null: 320×180)
    std::string tipo2;
    json ajustes2;
    bool solo_un_ajuste = false;  // one row at one end, the rest as OBS defaults them
    // An input made first with these settings, then `ajustes` written over it.
    json sobre;
    // Writes into the same input after it was made, each drawn before the next.
    std::vector<json> luego;
    // Further inputs of the same kind and settings, made with it.
    int copias = 0;
    // Picture filters put on the input made (kind, settings), drawn with it.
    std::vector<std::pair<std::string, json>> filtros;
};

std::string corto(const json& v) {
    std::string s = v.dump();
    return s.size() > 120 ? s.substr(0, 117) + "…(" + std::to_string(s.size()) + " bytes)" : s;
}

std::string nombre_clase(ra::Clase c) {
    switch (c) {
        case ra::Clase::entrada: return "fuente";
        case ra::Clase::filtro: return "filtro";
        case ra::Clase::transicion: return "transición";
    }
    return "";
}

class LimitesTabla : public ::testing::Test {
protected:
    fs::path carpeta;   // the harness folder of this test's own OBS
    fs::path archivos;  // the files the rows open
    std::vector<std::string> entorno;
    std::unique_ptr<prueba::ObsDirecto> obs;
    std::set<std::string> entradas, filtros, transiciones;
    std::map<std::string, json> defectos;  // each input kind's defaults, as this OBS gives them
    std::vector<Caso> casos;
    std::vector<std::string> en_la_puerta;  // cases the last gate keeps home, by what OBS would hold
    int reinicios = 0;
    std::string actual;  // the transition OBS has on
    int numero = 0;
    std::vector<std::string> muertes;

    void SetUp() override {
        carpeta = prueba::carpeta_del_arnes() + "-limites";
        archivos = carpeta.string() + "-archivos";
        fs::remove_all(archivos);
        fs::create_directories(archivos);
        std::string tr;
        for (auto t : ra::tipos_de(ra::Clase::transicion)) tr += std::string(tr.empty() ? "" : " ") + std::string(t);
        entorno = {"OBS_PRUEBA_TRANSICIONES=" + tr, "OBS_PRUEBA_HILOS_GL=1"};
        ASSERT_TRUE(arrancar()) << "no arrancó el OBS propio de esta prueba en " << carpeta;
        leer_tipos();
    }

    void TearDown() override {
        obs.reset();
        (void)prueba::arnes("parar", carpeta.string());
        fs::remove_all(archivos);
    }

    bool arrancar() {
        obs.reset();
        actual.clear();
        if (!prueba::arnes("iniciar", carpeta.string(), entorno)) return false;
        obs = std::make_unique<prueba::ObsDirecto>(std::chrono::seconds(30));
        auto c = obs->conectar(prueba::obs_real(carpeta.string()));
        if (!c.ok()) ADD_FAILURE() << c.error();
        return c.ok() && obs->pedir("CreateScene", {{"sceneName", "Otra"}}).ok();
    }

    // What this OBS has: input kinds from its list, filter kinds by asking for
    // each one's defaults (5.1 has no list of them), transitions from the
    // collection the harness wrote.
    void leer_tipos() {
        auto k = obs->exigir("GetInputKindList", {{"unversioned", false}});
        for (const auto& t : k.value("inputKinds", json::array())) entradas.insert(t.get<std::string>());
        Peticiones p;
        const auto tf = ra::tipos_de(ra::Clase::filtro);
        for (auto t : tf) p.emplace_back("GetSourceFilterDefaultSettings", json{{"filterKind", std::string(t)}});
        auto r = obs->lote(p);
        ASSERT_TRUE(r.ok()) << r.error();
        for (std::size_t i = 0; i < tf.size(); ++i)
            if ((*r)[i].ok) filtros.insert(std::string(tf[i]));
        Peticiones d;
        std::vector<std::string> de;
        for (auto t : ra::tipos_de(ra::Clase::entrada))
            if (entradas.count(std::string(t))) {
                d.emplace_back("GetInputDefaultSettings", json{{"inputKind", std::string(t)}});
                de.emplace_back(t);
            }
        auto rd = obs->lote(d);
        ASSERT_TRUE(rd.ok()) << rd.error();
        for (std::size_t i = 0; i < de.size(); ++i)
            if ((*rd)[i].ok) defectos[de[i]] = (*rd)[i].datos.value("defaultInputSettings", json::object());
        auto tr = obs->exigir("GetSceneTransitionList");
        for (const auto& t : tr.value("transitions", json::array()))
            if (t.value("transitionName", "") == t.value("transitionKind", "-"))
                transiciones.insert(t.value("transitionKind", ""));
        ASSERT_TRUE(entradas.count("color_source_v3")) << "este OBS no tiene fuente de color";
        ASSERT_FALSE(filtros.empty()) << "este OBS no tiene ninguno de los filtros de la tabla";
    }

    bool lo_tiene(ra::Clase c, std::string_view t) const {
        const auto& s = c == ra::Clase::entrada ? entradas : c == ra::Clase::filtro ? filtros : transiciones;
        return s.count(std::string(t)) > 0;
    }

    // The value a row gives, checked against the table itself: what is sent
    // here is what the table lets through, never more.
    json permitido(ra::Clase c, std::string_view tipo, const ra::Fila& f, json v) {
        v = con_archivos(f, std::move(v));
        if (auto e = ra::revisar_valor(c, tipo, f.clave, v))
            ADD_FAILURE() << "la tabla no deja pasar su propio extremo de «" << f.clave << "» en " << tipo << ": "
                          << corto(v) << " → " << *e;
        return v;
    }

    void generar() {
        const std::string dir = archivos.string();
        for (auto c : {ra::Clase::entrada, ra::Clase::filtro, ra::Clase::transicion}) {
            for (auto tipo : ra::tipos_de(c)) {
                if (!lo_tiene(c, tipo)) continue;
                json menor = json::object(), mayor = json::object();
                for (const ra::Fila& f : ra::filas()) {
                    if (f.clase != c || !ra::es_de(f, tipo)) continue;
                    const auto e = ra::extremos(f, dir);
                    for (const auto& [borde, v] : {std::pair{"menor", e.menor}, std::pair{"mayor", e.mayor}}) {
                        json aj = {{std::string(f.clave), permitido(c, tipo, f, v)}};
                        (std::string(borde) == "menor" ? menor : mayor)[std::string(f.clave)] = aj[std::string(f.clave)];
                        casos.push_back({c, std::string(tipo),
                                         std::string(f.clave) + " = " + corto(aj.begin().value()) + " (" + borde + ")",
                                         aj, nullptr, "", nullptr, true});
                    }
                }
                // Every setting of the kind at once, at each end; a kind with
                // no setting at all is still made once.
                if (mayor.empty()) {
                    casos.push_back({c, std::string(tipo), "sin ajustes", json::object(), nullptr, "", nullptr});
                } else {
                    if (auto e = ra::revisar(c, tipo, mayor)) ADD_FAILURE() << tipo << ", todo al máximo: " << *e;
                    casos.push_back({c, std::string(tipo), "todos los ajustes al máximo: " + corto(mayor), mayor,
                                     nullptr, "", nullptr});
                    casos.push_back({c, std::string(tipo), "todos los ajustes al mínimo: " + corto(menor), menor,
                                     nullptr, "", nullptr});
                }
            }
        }
        peores(dir);
        sucesivos(dir);
        presupuestos();
        // What the last gate keeps home, by what OBS would hold, is not sent.
        std::vector<Caso> van;
        for (auto& c : casos) {
            if (auto e = puerta(c)) en_la_puerta.push_back(describir(c) + " → " + *e);
            else van.push_back(std::move(c));
        }
        casos = std::move(van);
    }

    // The last gate's judgement of what OBS will hold after each write of a
    // case: the kind's defaults as this OBS gives them, under what the input
    // holds by then, under what is written.
    std::optional<std::string> puerta(const Caso& c) {
        if (c.clase != ra::Clase::entrada) return std::nullopt;
        const json def = defectos.count(c.tipo) ? defectos[c.tipo] : json::object();
        std::vector<json> escritos = {c.sobre.is_null() ? c.ajustes : c.sobre};
        if (!c.sobre.is_null()) escritos.push_back(c.ajustes);
        escritos.insert(escritos.end(), c.luego.begin(), c.luego.end());
        json tiene = json::object();
        for (const auto& w : escritos) {
            const json efectivos = ra::efectivos(def, tiene, w);
            if (auto e = ra::revisar_efectivos(c.clase, c.tipo, efectivos, def, w)) return e;
            tiene = efectivos;
        }
        return std::nullopt;
    }

    // Each row written, at each end, over an input that already holds every
    // setting at its largest; and into a text, one text after another with
    // different letters of the set at the largest letter (OBS keeps every
    // letter it drew until the font changes), then the font changed.
    void sucesivos(const std::string& dir) {
        const auto E = ra::Clase::entrada;
        for (auto tipo : ra::tipos_de(E)) {
            if (!lo_tiene(E, tipo)) continue;
            json sobre = ra::todo_al_maximo(E, tipo, dir);
            if (sobre.empty()) continue;
            for (auto& [k, v] : sobre.items())
                if (const ra::Fila* f = ra::fila_de(E, tipo, k)) v = con_archivos(*f, v);
            Caso c{E, std::string(tipo), "cada ajuste en sus bordes sobre todos al máximo", json::object(), nullptr, "",
                   nullptr};
            c.sobre = sobre;
            for (const ra::Fila& f : ra::filas()) {
                if (f.clase != E || !ra::es_de(f, tipo)) continue;
                const auto e = ra::extremos(f, dir);
                for (const json& v : {e.menor, e.mayor})
                    c.luego.push_back({{std::string(f.clave), permitido(E, tipo, f, v)}});
            }
            casos.push_back(std::move(c));
        }
        for (auto tipo : ra::tipos_de(E)) {
            const ra::Fila* letra = ra::fila_de(E, tipo, "font");
            const ra::Fila* texto = ra::fila_de(E, tipo, "text");
            if (!lo_tiene(E, tipo) || !letra || !texto || texto->tipo != ra::Tipo::letras) continue;
            const std::u32string juego = lib::utf8::decodificar(ra::juego_de_letras());
            const std::size_t tercio = juego.size() / 3;
            auto trozo = [&](std::size_t a, std::size_t n) { return lib::utf8::codificar(juego.substr(a, n)); };
            json primero = {{"font", permitido(E, tipo, *letra, ra::extremos(*letra, dir).mayor)},
                            {"text", trozo(0, tercio)},
                            {"word_wrap", true}};
            if (ra::fila_de(E, tipo, "custom_width")) primero["custom_width"] = 8192;
            Caso c{E, std::string(tipo), "textos seguidos con letras distintas del juego a la letra más grande",
                   primero, nullptr, "", nullptr};
            c.luego = {{{"text", trozo(tercio, tercio)}},
                       {{"text", trozo(2 * tercio, juego.size())}},
                       {{"text", permitido(E, tipo, *texto, ra::extremos(*texto, dir).mayor)}}};
            json otra = primero["font"];
            otra["face"] = "DejaVu Serif";
            c.luego.push_back({{"font", otra}, {"text", trozo(0, juego.size())}});
            casos.push_back(std::move(c));
        }
    }

    // The budgets at their bounds: the largest colour source with as many
    // picture filters as one source may carry, and as many of the largest
    // colour sources as one plan may make.
    void presupuestos() {
        const auto E = ra::Clase::entrada;
        const ra::Fila* ancho = ra::fila_de(E, "color_source_v3", "width");
        if (!ancho || !lo_tiene(E, "color_source_v3")) return;
        const auto lado = static_cast<std::int64_t>(ancho->maximo);
        const json mayor = {{"color", 4282400832u}, {"width", lado}, {"height", lado}};
        EXPECT_FALSE(ra::revisar(E, "color_source_v3", mayor));
        Caso filtrada{E, "color_source_v3",
                      "la fuente de color más grande con " + std::to_string(ra::FILTROS_DE_IMAGEN_MAXIMOS) +
                          " filtros de imagen",
                      mayor, nullptr, "", nullptr};
        const std::pair<const char*, json> de_imagen[] = {{"color_filter_v2", {{"brightness", 0.5}}},
                                                          {"sharpness_filter_v2", {{"sharpness", 1.0}}},
                                                          {"crop_filter", {{"left", 8}}},
                                                          {"scale_filter", {{"resolution", "8192x8192"}}},
                                                          {"color_key_filter_v2", {{"similarity", 1000}}},
                                                          {"luma_key_filter_v2", {{"luma_max", 1.0}}}};
        for (const auto& [tipo, aj] : de_imagen) {
            if (filtrada.filtros.size() == ra::FILTROS_DE_IMAGEN_MAXIMOS) break;
            if (!lo_tiene(ra::Clase::filtro, tipo)) continue;
            EXPECT_FALSE(ra::revisar(ra::Clase::filtro, tipo, aj)) << tipo;
            EXPECT_TRUE(ra::filtro_de_imagen(tipo)) << tipo;
            filtrada.filtros.emplace_back(tipo, aj);
        }
        EXPECT_EQ(filtrada.filtros.size(), ra::FILTROS_DE_IMAGEN_MAXIMOS) << "este OBS no tiene filtros de imagen bastantes";
        EXPECT_FALSE(ra::revisar_filtros("x", filtrada.filtros.size(), filtrada.filtros.size()));
        EXPECT_TRUE(ra::revisar_filtros("x", filtrada.filtros.size() + 1, filtrada.filtros.size() + 1));
        casos.push_back(std::move(filtrada));
        Caso plan{E, "color_source_v3",
                  std::to_string(ra::CREACIONES_POR_PLAN) + " fuentes de color de las más grandes, lo que crea un plan",
                  mayor, nullptr, "", nullptr};
        plan.copias = static_cast<int>(ra::CREACIONES_POR_PLAN) - 1;
        EXPECT_FALSE(ra::revisar_creaciones(ra::CREACIONES_POR_PLAN));
        EXPECT_TRUE(ra::revisar_creaciones(ra::CREACIONES_POR_PLAN + 1));
        casos.push_back(std::move(plan));
        // The render delay at its bound on the largest source, at this OBS's
        // frame rate: the longest delay the gate lets through, one more
        // millisecond refused; and the table's longest on a 1080p picture.
        for (const char* retraso : {"gpu_delay", "render_delay_filter"}) {
            if (!lo_tiene(ra::Clase::filtro, retraso)) continue;
            const json v = obs->exigir("GetVideoSettings", nullptr);
            const std::int64_t num = v.value("fpsNumerator", 0), den = v.value("fpsDenominator", 0);
            ASSERT_GT(num, 0);
            ASSERT_GT(den, 0);
            const auto l = static_cast<std::uint64_t>(lado);
            std::int64_t ms = 0;
            while (ms < 500 && !ra::revisar_retraso("x", ms + 1, num, den, l, l, 0)) ++ms;
            ASSERT_LT(ms, 500) << "a " << num << "/" << den << " imágenes por segundo cabe el retraso entero";
            EXPECT_TRUE(ra::revisar_retraso("x", ms + 1, num, den, l, l, 0));
            casos.push_back({ra::Clase::filtro, retraso,
                             "el retraso más largo que cabe en la fuente de color más grande: " + std::to_string(ms) +
                                 " ms a " + std::to_string(num) + "/" + std::to_string(den) + " imágenes por segundo",
                             {{"delay_ms", ms}}, mayor, "", nullptr});
            const json alta = {{"color", 4282400832u}, {"width", 1920}, {"height", 1080}};
            EXPECT_FALSE(ra::revisar_retraso("x", 500, num, den, 1920, 1080, 0));
            casos.push_back({ra::Clase::filtro, retraso, "500 ms de retraso en una fuente de 1920×1080",
                             {{"delay_ms", 500}}, alta, "", nullptr});
            break;
        }
    }

    // The worst combinations the table lets through.
    void peores(const std::string& dir) {
        const auto E = ra::Clase::entrada;
        const auto F = ra::Clase::filtro;
        auto mayor_de = [&](ra::Clase c, std::string_view tipo, std::string_view clave) -> json {
            const ra::Fila* f = ra::fila_de(c, tipo, clave);
            return f ? permitido(c, tipo, *f, ra::extremos(*f, dir).mayor) : json();
        };
        auto menor_de = [&](ra::Clase c, std::string_view tipo, std::string_view clave) -> json {
            const ra::Fila* f = ra::fila_de(c, tipo, clave);
            return f ? permitido(c, tipo, *f, ra::extremos(*f, dir).menor) : json();
        };
        // The largest letter, wrapped at the widest width, over the longest
        // text of different letters, in the installed face (a face OBS does
        // not find falls back to its default, which a made-up name tests too).
        for (auto tipo : ra::tipos_de(E)) {
            const ra::Fila* letra = ra::fila_de(E, tipo, "font");
            const ra::Fila* texto = ra::fila_de(E, tipo, "text");
            const ra::Fila* ajuste = ra::fila_de(E, tipo, "word_wrap");
            const ra::Fila* ancho = ra::fila_de(E, tipo, "custom_width");
            if (!lo_tiene(E, tipo) || !letra || !texto || !ajuste || !ancho) continue;
            json aj = ra::todo_al_maximo(E, tipo, dir);
            for (auto& [k, v] : aj.items())
                if (const ra::Fila* f = ra::fila_de(E, tipo, k)) v = con_archivos(*f, v);
            aj["text"] = mayor_de(E, tipo, "text");
            aj["word_wrap"] = true;
            aj["custom_width"] = mayor_de(E, tipo, "custom_width");
            for (std::string cara : {std::string("DejaVu Sans"), aj["font"].value("face", std::string())}) {
                aj["font"]["face"] = cara;
                if (auto e = ra::revisar(E, tipo, aj)) ADD_FAILURE() << tipo << ", la peor letra: " << *e;
                casos.push_back({E, std::string(tipo),
                                 "la letra más grande (" + corto(aj["font"]) + ") con ajuste de línea a " +
                                     aj["custom_width"].dump() + " sobre " + std::to_string(texto->largo) +
                                     " bytes de todas las letras del juego",
                                 aj, nullptr, "", nullptr});
            }
        }
        // The largest slideshow size with the shortest time between slides, so
        // it really changes slide (and makes its transition's textures) while drawn.
        for (auto tipo : ra::tipos_de(E)) {
            if (!lo_tiene(E, tipo) || !ra::fila_de(E, tipo, "use_custom_size") || !ra::fila_de(E, tipo, "files"))
                continue;
            json aj = {{"files", mayor_de(E, tipo, "files")}, {"use_custom_size", mayor_de(E, tipo, "use_custom_size")}};
            if (ra::fila_de(E, tipo, "slide_time")) aj["slide_time"] = menor_de(E, tipo, "slide_time");
            if (ra::fila_de(E, tipo, "transition_speed")) aj["transition_speed"] = menor_de(E, tipo, "transition_speed");
            if (auto e = ra::revisar(E, tipo, aj)) ADD_FAILURE() << tipo << ", el mayor tamaño: " << *e;
            casos.push_back({E, std::string(tipo), "el mayor tamaño a medida con las imágenes más rápidas: " + corto(aj),
                             aj, nullptr, "", nullptr});
        }
        // The largest crop, each end, of the largest colour source, then the
        // largest scale filter.
        const ra::Fila* ancho = ra::fila_de(E, "color_source_v3", "width");
        if (lo_tiene(F, "crop_filter") && lo_tiene(F, "scale_filter") && ancho) {
            const json fuente = ra::todo_al_maximo(E, "color_source_v3", dir);
            const json escala = ra::todo_al_maximo(F, "scale_filter", dir);
            for (bool al_maximo : {true, false}) {
                json recorte = json::object();
                for (const ra::Fila& f : ra::filas())
                    if (f.clase == F && ra::es_de(f, "crop_filter")) {
                        const auto e = ra::extremos(f, dir);
                        recorte[std::string(f.clave)] = al_maximo ? e.mayor : e.menor;
                    }
                casos.push_back({F, "crop_filter",
                                 "el recorte " + std::string(al_maximo ? "mayor " : "menor ") + corto(recorte) +
                                     " de la fuente de color más grande, y luego el escalado " + corto(escala),
                                 recorte, fuente, "scale_filter", escala});
            }
        }
    }

    // The requests of a case: it is made where it is drawn (the scene on air,
    // or a scene change through the transition); what removes it afterwards.
    void peticiones(const Caso& c, const std::string& n, Peticiones& crear, Peticiones& quitar) {
        if (c.clase == ra::Clase::entrada) {
            crear.emplace_back("CreateInput", json{{"sceneName", "Escena"}, {"inputName", n}, {"inputKind", c.tipo},
                                                   {"inputSettings", c.sobre.is_null() ? c.ajustes : c.sobre}});
            quitar.emplace_back("RemoveInput", json{{"inputName", n}});
            for (int k = 1; k <= c.copias; ++k) {
                const std::string otra = n + " copia " + std::to_string(k);
                crear.emplace_back("CreateInput", json{{"sceneName", "Escena"}, {"inputName", otra},
                                                       {"inputKind", c.tipo}, {"inputSettings", c.ajustes}});
                quitar.emplace_back("RemoveInput", json{{"inputName", otra}});
            }
            for (std::size_t k = 0; k < c.filtros.size(); ++k)
                crear.emplace_back("CreateSourceFilter",
                                   json{{"sourceName", n}, {"filterName", "Presupuesto " + std::to_string(k)},
                                        {"filterKind", c.filtros[k].first}, {"filterSettings", c.filtros[k].second}});
            std::vector<json> escritos = c.luego;
            if (!c.sobre.is_null()) escritos.insert(escritos.begin(), c.ajustes);
            for (const auto& w : escritos) {
                // Each write drawn before the next: OBS keeps what it drew.
                crear.emplace_back("Sleep", json{{"sleepMillis", kDibujarMs}});
                crear.emplace_back("SetInputSettings", json{{"inputName", n}, {"inputSettings", w}});
            }
        } else if (c.clase == ra::Clase::filtro) {
            // Each filter on a picture and on a sound, so video and audio
            // filters both have something to work on.
            const json color =
                c.fuente.is_null() ? json{{"color", 4282400832u}, {"width", 320}, {"height", 180}} : c.fuente;
            const std::string v = n + " imagen", a = n + " sonido";
            crear.emplace_back("CreateInput", json{{"sceneName", "Escena"}, {"inputName", v},
                                                   {"inputKind", "color_source_v3"}, {"inputSettings", color}});
            crear.emplace_back("CreateInput",
                               json{{"sceneName", "Escena"}, {"inputName", a}, {"inputKind", "ffmpeg_source"},
                                    {"inputSettings", {{"local_file", (archivos / "tono.wav").string()},
                                                       {"is_local_file", true}, {"looping", true}}}});
            for (const auto& fuente : {v, a}) {
                crear.emplace_back("CreateSourceFilter", json{{"sourceName", fuente}, {"filterName", "Límite"},
                                                              {"filterKind", c.tipo}, {"filterSettings", c.ajustes}});
                if (!c.tipo2.empty())
                    crear.emplace_back("CreateSourceFilter",
                                       json{{"sourceName", fuente}, {"filterName", "Límite 2"}, {"filterKind", c.tipo2},
                                            {"filterSettings", c.ajustes2}});
            }
            quitar.emplace_back("RemoveInput", json{{"inputName", v}});
            quitar.emplace_back("RemoveInput", json{{"inputName", a}});
        } else {
            // A transition with no setting has none to write (OBS refuses the request for it).
            if (!c.ajustes.empty())
                crear.emplace_back("SetCurrentSceneTransitionSettings",
                                   json{{"transitionSettings", c.ajustes}, {"overlay", false}});
            crear.emplace_back("SetCurrentSceneTransitionDuration", json{{"transitionDuration", 100}});
            crear.emplace_back("SetCurrentProgramScene", json{{"sceneName", numero % 2 ? "Escena" : "Otra"}});
        }
    }

    // OBS changes its transition on its own thread after answering, so the
    // settings go only once it says the transition is the one named.
    bool transicion_actual(const std::string& tipo) {
        if (tipo == actual) return true;
        auto r = obs->pedir("SetCurrentSceneTransition", {{"transitionName", tipo}});
        auto e = obs->esperar(
            "GetCurrentSceneTransition", nullptr,
            [&](const json& d) { return d.value("transitionName", "") == tipo; }, std::chrono::seconds(60));
        if (!r.ok() || !r->ok || !e.ok()) {
            ADD_FAILURE() << "OBS no puso la transición " << tipo;
            return false;
        }
        actual = tipo;
        return true;
    }

    // Sends the cases of a group at once (each its own source), lets OBS
    // draw them, asks GetVersion and removes them: true when OBS lived.
    bool enviar(const std::vector<const Caso*>& grupo, std::string& por_que) {
        Peticiones p, quitar;
        std::vector<const Caso*> de;  // the case of each request
        for (const Caso* c : grupo) {
            if (c->clase == ra::Clase::transicion && !transicion_actual(c->tipo)) return true;
            peticiones(*c, "límite " + std::to_string(++numero), p, quitar);
            de.resize(p.size(), c);
        }
        p.emplace_back("Sleep", json{{"sleepMillis", kDibujarMs}});
        p.emplace_back("GetVersion", nullptr);
        const std::size_t version = p.size() - 1;
        p.insert(p.end(), quitar.begin(), quitar.end());
        auto r = obs->lote(p);
        if (!r.ok() || r->size() != p.size() || !(*r)[version].ok) {
            por_que = r.ok() ? "GetVersion sin respuesta" : r.error();
            return false;
        }
        for (std::size_t i = 0; i < de.size(); ++i) {
            // What is made and written must be taken, or the bound was not tried.
            const std::string& tipo = p[i].first;
            if (tipo == "CreateInput" || tipo == "CreateSourceFilter" || tipo == "SetCurrentSceneTransitionSettings" ||
                tipo == "SetInputSettings") {
                EXPECT_TRUE((*r)[i].ok) << describir(*de[i]) << ": OBS rechazó " << tipo << " (" << (*r)[i].codigo
                                        << " " << (*r)[i].comentario << ")";
            }
        }
        return true;
    }

    static std::string describir(const Caso& c) { return nombre_clase(c.clase) + " " + c.tipo + ", " + c.que; }

    void morir(const std::string& que, const std::string& por_que, const std::string& anterior) {
        const std::string m = que + " [" + por_que + "]" + (anterior.empty() ? "" : "; lo anterior fue: " + anterior);
        // The harness moves the fallen OBS's log there when it starts the next one.
        ADD_FAILURE() << "OBS no sobrevivió a " << m << " (su registro queda en " << (carpeta / "anteriores").string()
                      << ")";
        muertes.push_back(m);
    }

    void reiniciar() {
        ASSERT_LT(++reinicios, kReinicios) << "OBS cayó " << reinicios << " veces";
        ASSERT_TRUE(arrancar()) << "no volvió a arrancar el OBS propio de esta prueba";
    }

    // Runs every group; when OBS does not live through a group, its cases go
    // again one by one on a fresh OBS, so the one that ends it is named.
    void correr(const std::vector<std::vector<const Caso*>>& grupos) {
        std::string anterior, por_que;
        for (const auto& grupo : grupos) {
            if (enviar(grupo, por_que)) {
                anterior = describir(*grupo.back());
                continue;
            }
            if (grupo.size() == 1) morir(describir(*grupo[0]), por_que, anterior);
            ASSERT_NO_FATAL_FAILURE(reiniciar());
            anterior.clear();
            if (grupo.size() == 1) continue;
            bool nombrado = false;
            for (const Caso* c : grupo) {
                if (enviar({c}, por_que)) continue;
                morir(describir(*c), por_que, "");
                nombrado = true;
                ASSERT_NO_FATAL_FAILURE(reiniciar());
            }
            if (!nombrado) morir("estos casos juntos: " + describir(*grupo.front()) + " … " + describir(*grupo.back()),
                                 por_que, "");
        }
    }
};

TEST_F(LimitesTabla, ObsSobreviveACadaAjusteEnSusBordesYALasPeoresMezclas) {
    ASSERT_NO_FATAL_FAILURE(generar());
    // Each class must have been tried: a table that no longer matches this
    // OBS's kind names would otherwise pass with nothing sent.
    for (auto c : {ra::Clase::entrada, ra::Clase::filtro, ra::Clase::transicion})
        EXPECT_TRUE(std::any_of(casos.begin(), casos.end(), [&](const Caso& k) { return k.clase == c; }))
            << "ningún caso de " << nombre_clase(c);
    escribir(archivos / "tono.wav", wav());

    // One setting at a time: the cases of a kind side by side, each its own
    // source. Whole settings and the worst mixes alone, and transitions one
    // by one (OBS has one on at a time).
    std::vector<std::vector<const Caso*>> grupos;
    for (const Caso& c : casos) {
        const bool junto = c.solo_un_ajuste && c.clase != ra::Clase::transicion && !grupos.empty() &&
                           grupos.back().front()->solo_un_ajuste && grupos.back().front()->tipo == c.tipo &&
                           grupos.back().front()->clase == c.clase;
        if (junto)
            grupos.back().push_back(&c);
        else
            grupos.push_back({&c});
    }
    correr(grupos);
    EXPECT_TRUE(muertes.empty()) << muertes.size() << " casos terminaron OBS";
    // A text that names no letter draws at the kind's own default: where that
    // is larger than what fits, the gate keeps the text home.
    for (const char* t : {"text_ft2_source_v2", "text_gdiplus_v3"}) {
        if (!lo_tiene(ra::Clase::entrada, t)) continue;
        const json def = defectos[t];
        const auto tam = def.value("font", json::object()).value("size", 0);
        const json texto = {{"text", ra::juego_de_letras()}};
        const bool cabe = tam <= ra::LETRA_MAXIMA;
        EXPECT_EQ(ra::revisar_efectivos(ra::Clase::entrada, t, ra::efectivos(def, json::object(), texto), def, texto)
                      .has_value(),
                  !cabe)
            << t << " dibuja a " << tam << " si no se le dice otra letra";
    }
    for (const auto& e : en_la_puerta) std::cout << "[ en la puerta ] " << e << "\n";
}

}  // namespace

}  // namespace obs_real_limites_tabla_test
