#pragma once
// A small OBS in memory for the snapshot tests: scenes with items, inputs with
// settings, audio and filters, video settings, profile parameters and output
// states, answering the obs-websocket requests that the capture and the
// restore send, the way OBS 29 answers them. Everything it receives is logged;
// any request can be refused on demand. Its answers never suspend, so the
// coroutines under test run to the end inside the call.

#include <QCoroTask>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "obs/canal.hpp"
#include "obs/puerta_unica.hpp"

namespace prueba {

using nlohmann::json;
using obs::Contestado;

struct ItemM {
    std::int64_t id = 0;
    std::string fuente;
    bool visible = true;
    bool bloqueado = false;
    json transformacion = json::object();
};

struct EscenaM {
    std::string nombre;
    std::vector<ItemM> items;  // bottom first (index 0)
    std::string uuid;          // only with ObsEnMemoria::uuids
};

struct FiltroM {
    std::string nombre, tipo;
    json ajustes = json::object();
    bool activado = true;
};

struct EntradaM {
    std::string nombre, tipo;
    json ajustes = json::object();
    bool audio = true;
    double volumen_db = 0.0;
    bool silenciada = false;
    double balance = 0.5;
    std::int64_t desfase = 0;
    std::string monitor = "OBS_MONITORING_TYPE_NONE";
    json pistas = {{"1", true}, {"2", false}};
    std::vector<FiltroM> filtros;
    std::string uuid;  // only with ObsEnMemoria::uuids
};

class ObsEnMemoria final : public obs::Canal {
public:
    std::vector<EscenaM> escenas;  // OBS lists them top first
    std::vector<EntradaM> entradas;
    std::string al_aire;
    // The scene on preview; absent outside studio mode. With `intercambiar`
    // a program change puts the old program scene on preview, as OBS's studio
    // mode does after its transition.
    std::optional<std::string> vista;
    bool intercambiar = false;
    json video = {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1280}, {"outputHeight", 720},
                  {"fpsNumerator", 30}, {"fpsDenominator", 1}};
    std::map<std::string, std::string> perfil = {{"Output/Mode", "Simple"}, {"SimpleOutput/VBitrate", "2500"}};
    std::string perfil_actual = "Sin título";
    // The profile's stream service as GetStreamServiceSettings gives it;
    // absent: the request is refused.
    std::optional<json> servicio;
    bool emitiendo = false, grabando = false, camara = false;
    std::string version = "5.1.0";
    // The input kinds this OBS offers (GetInputKindList).
    std::vector<std::string> tipos_de_entrada = {"color_source_v3", "image_source",       "pulse_input_capture",
                                                 "pulse_output_capture", "text_ft2_source_v2", "ffmpeg_source",
                                                 "v4l2_input"};
    std::int64_t siguiente_id = 100;
    // The replay buffer: absent when the profile has it switched off; the
    // paths OBS reports as its last replay, one per read (the last one stays).
    std::optional<bool> repeticion = false;
    std::vector<std::string> ultimos_clips;
    // The filter kinds GetSourceFilterKindList gives; absent: OBS does not
    // know the request (obs-websocket 5.1).
    std::optional<std::vector<std::string>> tipos_de_filtro;

    // Refuses a request with this comment (code `codigo_rechazo`) when it returns text.
    std::function<std::optional<std::string>(const obs::Pedido&)> rechazar;
    std::uint64_t codigo_rechazo = 600;
    // Scenes and inputs carry uuids (obs-websocket 5.3 and later): made on
    // creation, listed, and usable in place of names by the removals.
    bool uuids = false;
    int siguiente_uuid = 1;
    // Scenes just created stay out of GetSceneList for this many reads.
    int escenas_tardan = 0;
    // A removed scene or input is still found by GetSourceActive for this
    // many reads of it (OBS lets it go a moment after the removal).
    int quitadas_tardan = 0;
    // OBS 29 drops a removed input's item only from the scenes it draws (on
    // air, on preview): in a scene off the air the item stays, and with it
    // the input, listed and found by name, until that item is removed.
    bool retiene_fuera_del_aire = false;
    // The connection breaks while batch number `cortar_en_lote` (1 for the
    // first) is on its way: that batch and every later one fail as a whole.
    std::optional<int> cortar_en_lote;

    // Groups: addressed by name like scenes in item requests, listed by
    // GetGroupSceneItemList, and shown as an item (isGroup) in the scenes
    // that hold one; never in GetSceneList.
    std::vector<EscenaM> grupos;
    // Called after each request is answered: what OBS does on a frame of its
    // own (a group refitted around its items) may be played there.
    std::function<void(const obs::Pedido&)> tras_pedido;

    // What GetInputDefaultSettings gives per kind (OBS's FreeType text draws
    // at 256 unless told), what GetInputPropertiesListPropertyItems lists per
    // property of any input, and the current transition.
    std::map<std::string, json> defectos = {
        {"text_ft2_source_v2",
         {{"font", {{"face", "Sans Serif"}, {"size", 256}, {"style", "Regular"}, {"flags", 0}}}, {"text", ""}}}};
    std::map<std::string, std::vector<std::string>> listas = {{"device_id", {"default"}}};
    json transicion = {{"transitionKind", "fade_transition"}, {"transitionName", "Fundido"}, {"transitionSettings", nullptr}};
    // Whether requests pass the last gate before OBS, as on the wire.
    bool con_puerta = true;
    // The profiles' files (basic.ini) as an OBS on this PC keeps them, by
    // profile name: empty, an OBS elsewhere, whose profiles the gate cannot read.
    std::map<std::string, std::string> perfiles_en_disco;
    // The picture and clip files on this PC, by path: their bytes (a header
    // is enough). Empty: an OBS elsewhere, whose files the gate cannot read.
    std::map<std::string, std::string> archivos_en_disco;

    std::vector<obs::Pedido> recibidos;
    int lotes = 0;
    int pausas = 0;

    std::string version_obs() const override { return version; }

    QCoro::Task<obs::ResultadoObs<std::vector<Contestado>>> lote(std::vector<obs::Pedido> pedidos) override {
        ++lotes;
        if (cortar_en_lote && lotes >= *cortar_en_lote)
            co_return obs::error_obs(obs::TipoErrorObs::Conexion, std::string(obs::textos::CERRO_LA_CONEXION));
        if (auto e = co_await juzgar(pedidos)) co_return lib::Falla<obs::ErrorObs>{std::move(*e)};
        std::vector<Contestado> r;
        for (auto& p : pedidos) r.push_back(atender(p));
        co_return r;
    }
    // As OBS with haltOnFailure: nothing after the first failed request runs
    // (nor is it received).
    QCoro::Task<obs::ResultadoObs<std::vector<Contestado>>> lote_hasta_fallo(std::vector<obs::Pedido> pedidos) override {
        ++lotes;
        if (cortar_en_lote && lotes >= *cortar_en_lote)
            co_return obs::error_obs(obs::TipoErrorObs::Conexion, std::string(obs::textos::CERRO_LA_CONEXION));
        if (auto e = co_await juzgar(pedidos)) co_return lib::Falla<obs::ErrorObs>{std::move(*e)};
        std::vector<Contestado> r;
        bool fallo = false;
        for (auto& p : pedidos) {
            if (fallo) {
                r.push_back(obs::error_obs(obs::TipoErrorObs::Rechazada, std::string(obs::textos::NO_SE_ENVIO)));
                continue;
            }
            r.push_back(atender(p));
            fallo = !r.back().ok();
        }
        co_return r;
    }
    QCoro::Task<Contestado> una(obs::Pedido p) override {
        if (cortar_en_lote && lotes >= *cortar_en_lote)
            co_return obs::error_obs(obs::TipoErrorObs::Conexion, std::string(obs::textos::CERRO_LA_CONEXION));
        std::vector<obs::Pedido> sola(1, p);
        if (auto e = co_await juzgar(std::move(sola))) co_return lib::Falla<obs::ErrorObs>{std::move(*e)};
        co_return atender(p);
    }
    QCoro::Task<void> pausa(std::chrono::milliseconds) override {
        ++pausas;
        co_return;
    }

    // Streaming, recording and the replay buffer: OBS answers the order at once and says later,
    // with an event, that the output started or stopped. By default that
    // happens before the answer; with `salida_tarda` the status reads keep the
    // old state until someone waits for the event; with `salida_muda` as well
    // the output never gets there and no event comes.
    bool salida_tarda = false, salida_muda = false;
    // Status reads that still show the old state after the event (OBS says
    // "stopped" a moment before its status read agrees).
    int lecturas_atrasadas = 0;
    std::vector<std::pair<std::string, json>> eventos;  // (eventType, eventData) sent so far
    std::vector<std::chrono::milliseconds> esperas;      // limits of the waits for an event
    // Each wait for an event: its type and how many requests had come by then.
    std::vector<std::pair<std::string, std::size_t>> esperas_de;

    std::uint64_t marca_eventos() const override { return eventos.size(); }
    QCoro::Task<std::optional<json>> esperar_evento(std::uint64_t desde, std::string tipo,
                                                    std::function<bool(const json&)> cumple,
                                                    std::chrono::milliseconds limite) override {
        esperas.push_back(limite);
        esperas_de.emplace_back(tipo, recibidos.size());
        if (pendiente_ && !salida_muda) std::exchange(pendiente_, nullptr)();
        for (std::size_t i = desde; i < eventos.size(); ++i)
            if (eventos[i].first == tipo && cumple(eventos[i].second)) co_return eventos[i].second;
        co_return std::nullopt;
    }

    // Requests of one type received so far.
    int cuantos(const std::string& tipo) const {
        int n = 0;
        for (const auto& p : recibidos) n += (p.tipo == tipo);
        return n;
    }
    std::vector<std::string> tipos() const {
        std::vector<std::string> t;
        for (const auto& p : recibidos) t.push_back(p.tipo);
        return t;
    }

    EscenaM* escena(const std::string& n) {
        for (auto& e : escenas)
            if (e.nombre == n) return &e;
        return nullptr;
    }
    EntradaM* entrada(const std::string& n) {
        for (auto& e : entradas)
            if (e.nombre == n) return &e;
        return nullptr;
    }

private:
    std::vector<std::string> recientes_;  // created scenes not yet listed
    std::map<std::string, int> saliendo_;  // removed name or uuid -> reads it is still found
    std::vector<std::string> retenidas_;  // removed inputs an item off the air still holds
    std::function<void()> pendiente_;     // an output change still on its way
    int atrasadas_ = 0;

    void cambiar_salida(std::function<void()> cambio, std::string evento, bool arranca, json extra) {
        auto hecho = [this, cambio, evento, arranca, extra]() mutable {
            cambio();
            atrasadas_ = lecturas_atrasadas;
            eventos.emplace_back(evento, json{{"outputActive", arranca},
                                              {"outputState", arranca ? "OBS_WEBSOCKET_OUTPUT_STARTING"
                                                                      : "OBS_WEBSOCKET_OUTPUT_STOPPING"}});
            extra["outputActive"] = arranca;
            extra["outputState"] = arranca ? "OBS_WEBSOCKET_OUTPUT_STARTED" : "OBS_WEBSOCKET_OUTPUT_STOPPED";
            eventos.emplace_back(evento, extra);
        };
        if (salida_tarda) pendiente_ = std::move(hecho);
        else hecho();
    }
    int lecturas_desde_creacion_ = 0;

    static Contestado mal(std::uint64_t codigo, const std::string& comentario) {
        return obs::error_obs(obs::TipoErrorObs::Rechazada, obs::textos::rechazada(codigo, comentario));
    }
    static Contestado bien(json d = nullptr) { return d; }

    bool es_fuente(const std::string& n) { return escena(n) || grupo(n) || entrada(n); }

    obs::puerta_unica::EnEsteEquipo equipo() const override {
        obs::puerta_unica::EnEsteEquipo e;
        if (!perfiles_en_disco.empty())
            e.perfil = [this](const std::string& n) -> std::optional<std::string> {
                auto it = perfiles_en_disco.find(n);
                if (it == perfiles_en_disco.end()) return std::nullopt;
                return it->second;
            };
        if (!archivos_en_disco.empty())
            e.medir = [this](const std::string& ruta) -> std::optional<obs::medida_archivo::Medida> {
                auto it = archivos_en_disco.find(ruta);
                if (it == archivos_en_disco.end()) return std::nullopt;
                return obs::medida_archivo::medir_bytes(it->second);
            };
        return e;
    }

    // The last gate, its reads answered by this OBS and kept among what it received.
    QCoro::Task<std::optional<obs::ErrorObs>> juzgar(std::vector<obs::Pedido> pedidos) {
        if (!con_puerta) co_return std::nullopt;
        obs::puerta_unica::Leer leer = [this](std::vector<obs::Pedido> lecturas) -> QCoro::Task<obs::puerta_unica::Leidos> {
            std::vector<Contestado> r;
            for (auto& l : lecturas) r.push_back(atender(l));
            co_return r;
        };
        auto juicio = obs::puerta_unica::juzgar_lote(pedidos, std::move(leer), equipo());
        co_return co_await std::move(juicio);
    }

    Contestado atender(const obs::Pedido& p) {
        Contestado r = contestar(p);
        if (tras_pedido) tras_pedido(p);
        return r;
    }
    EscenaM* grupo(const std::string& n) {
        for (auto& g : grupos)
            if (g.nombre == n) return &g;
        return nullptr;
    }
    Contestado contestar(const obs::Pedido& p) {
        recibidos.push_back(p);
        const json d = p.datos.value_or(json::object());
        if (rechazar)
            if (auto c = rechazar(p)) return mal(codigo_rechazo, *c);
        const std::string& t = p.tipo;
        auto txt = [&](const char* k) { return d.value(k, std::string()); };
        auto sin_fuente = [&](const std::string& n) {
            return mal(600, "No source was found by the name of `" + n + "`.");
        };
        auto item = [&](EscenaM* e) -> ItemM* {
            if (!e || !d.contains("sceneItemId")) return nullptr;
            for (auto& i : e->items)
                if (i.id == d["sceneItemId"].get<std::int64_t>()) return &i;
            return nullptr;
        };

        if (t == "GetSceneList") {
            json l = json::array();
            for (std::size_t i = 0; i < escenas.size(); ++i) {
                const auto& n = escenas[i].nombre;
                if (std::find(recientes_.begin(), recientes_.end(), n) != recientes_.end() &&
                    lecturas_desde_creacion_ < escenas_tardan)
                    continue;
                l.push_back({{"sceneIndex", escenas.size() - 1 - i}, {"sceneName", n}});
                if (uuids) l.back()["sceneUuid"] = escenas[i].uuid;
            }
            ++lecturas_desde_creacion_;
            json r = {{"currentProgramSceneName", al_aire},
                      {"currentPreviewSceneName", vista ? json(*vista) : json(nullptr)},
                      {"scenes", l}};
            if (uuids) r["currentProgramSceneUuid"] = escena(al_aire) ? escena(al_aire)->uuid : "";
            return bien(r);
        }
        if (t == "GetInputList") {
            json l = json::array();
            for (const auto& e : entradas) {
                if (d.contains("inputKind") && d["inputKind"] != e.tipo) continue;
                l.push_back({{"inputKind", e.tipo}, {"inputName", e.nombre}});
                if (uuids) l.back()["inputUuid"] = e.uuid;
            }
            return bien({{"inputs", l}});
        }
        if (t == "GetInputKindList") return bien({{"inputKinds", tipos_de_entrada}});
        if (t == "GetInputDefaultSettings") {
            auto it = defectos.find(txt("inputKind"));
            return bien({{"defaultInputSettings", it == defectos.end() ? json::object() : it->second}});
        }
        if (t == "GetSourceFilterDefaultSettings") return bien({{"defaultFilterSettings", json::object()}});
        if (t == "GetCurrentSceneTransition") return bien(transicion);
        if (t == "GetInputPropertiesListPropertyItems") {
            if (!entrada(txt("inputName"))) return sin_fuente(txt("inputName"));
            json items = json::array();
            if (auto it = listas.find(txt("propertyName")); it != listas.end())
                for (const auto& v : it->second) items.push_back({{"itemName", v}, {"itemValue", v}, {"itemEnabled", true}});
            return bien({{"propertyItems", items}});
        }
        if (t == "GetSceneItemList") {
            EscenaM* e = escena(txt("sceneName"));
            if (!e) return sin_fuente(txt("sceneName"));
            json l = json::array();
            for (std::size_t i = 0; i < e->items.size(); ++i) {
                const auto& it = e->items[i];
                EntradaM* en = entrada(it.fuente);
                l.push_back({{"sceneItemId", it.id},
                             {"sceneItemIndex", i},
                             {"sourceName", it.fuente},
                             {"sceneItemEnabled", it.visible},
                             {"sceneItemLocked", it.bloqueado},
                             {"inputKind", en ? json(en->tipo) : json(nullptr)},
                             {"isGroup", grupo(it.fuente) != nullptr},
                             {"sceneItemTransform", it.transformacion}});
            }
            return bien({{"sceneItems", l}});
        }
        if (t == "GetGroupSceneItemList") {
            EscenaM* g = grupo(txt("sceneName"));
            if (!g) return sin_fuente(txt("sceneName"));
            json l = json::array();
            for (std::size_t i = 0; i < g->items.size(); ++i)
                l.push_back({{"sceneItemId", g->items[i].id},
                             {"sceneItemIndex", i},
                             {"sourceName", g->items[i].fuente},
                             {"sceneItemEnabled", g->items[i].visible},
                             {"sceneItemLocked", g->items[i].bloqueado},
                             {"isGroup", false},
                             {"sceneItemTransform", g->items[i].transformacion}});
            return bien({{"sceneItems", l}});
        }
        if (t == "GetSceneItemId") {
            EscenaM* e = escena(txt("sceneName"));
            if (!e) e = grupo(txt("sceneName"));
            if (!e) return sin_fuente(txt("sceneName"));
            for (const auto& i : e->items)
                if (i.fuente == txt("sourceName")) return bien({{"sceneItemId", i.id}});
            return mal(600, "No scene items were found in the specified scene by that name or offset.");
        }
        if (t == "GetSceneItemTransform" || t == "GetSceneItemLocked" || t == "GetSceneItemEnabled" ||
            t == "SetSceneItemTransform" || t == "SetSceneItemEnabled" || t == "SetSceneItemLocked" || t == "SetSceneItemIndex") {
            EscenaM* e = escena(txt("sceneName"));
            if (!e) e = grupo(txt("sceneName"));
            if (!e) return sin_fuente(txt("sceneName"));
            ItemM* i = item(e);
            if (!i) return mal(600, "No scene items were found in the specified scene by that ID or offset.");
            if (t == "GetSceneItemTransform") return bien({{"sceneItemTransform", i->transformacion}});
            if (t == "GetSceneItemLocked") return bien({{"sceneItemLocked", i->bloqueado}});
            if (t == "GetSceneItemEnabled") return bien({{"sceneItemEnabled", i->visible}});
            if (t == "SetSceneItemTransform") {
                for (auto& [k, v] : d["sceneItemTransform"].items()) i->transformacion[k] = v;
                return bien();
            }
            if (t == "SetSceneItemEnabled") i->visible = d["sceneItemEnabled"].get<bool>();
            if (t == "SetSceneItemLocked") i->bloqueado = d["sceneItemLocked"].get<bool>();
            if (t == "SetSceneItemIndex") {
                ItemM copia = *i;
                auto pos = static_cast<std::size_t>(d["sceneItemIndex"].get<std::int64_t>());
                e->items.erase(e->items.begin() + (i - e->items.data()));
                e->items.insert(e->items.begin() + std::min(pos, e->items.size()), copia);
            }
            return bien();
        }
        if (t == "GetVideoSettings") return bien(video);
        if (t == "SetVideoSettings") {
            if (emitiendo || grabando || camara) return mal(500, "Video settings cannot be changed while an output is active.");
            for (auto& [k, v] : d.items()) video[k] = v;
            return bien();
        }
        if (t == "GetProfileParameter") {
            auto it = perfil.find(txt("parameterCategory") + "/" + txt("parameterName"));
            return bien({{"parameterValue", it == perfil.end() ? json(nullptr) : json(it->second)},
                         {"defaultParameterValue", nullptr}});
        }
        if (t == "SetProfileParameter") {
            perfil[txt("parameterCategory") + "/" + txt("parameterName")] = txt("parameterValue");
            return bien();
        }
        if (t == "GetStreamStatus" || t == "GetRecordStatus") {
            const bool activa = t == "GetStreamStatus" ? emitiendo : grabando;
            if (atrasadas_ > 0) {
                --atrasadas_;
                return bien({{"outputActive", !activa}});
            }
            return bien({{"outputActive", activa}});
        }
        if (t == "GetVirtualCamStatus") return bien({{"outputActive", camara}});
        if (t == "GetProfileList") return bien({{"currentProfileName", perfil_actual}});
        if (t == "GetStreamServiceSettings") {
            if (!servicio) return mal(600, "No stream service.");
            return bien(*servicio);
        }
        if (t == "CreateProfile" || t == "SetCurrentProfile") {
            perfil_actual = txt("profileName");
            return bien();
        }
        if (t == "RemoveProfile") return bien();
        if (t == "SetCurrentProgramScene") {
            if (!escena(txt("sceneName"))) return sin_fuente(txt("sceneName"));
            if (vista && intercambiar) vista = al_aire;
            al_aire = txt("sceneName");
            return bien();
        }
        if (t == "SetCurrentPreviewScene") {
            if (!vista) return mal(506, "Studio mode is not active.");
            if (!escena(txt("sceneName"))) return sin_fuente(txt("sceneName"));
            vista = txt("sceneName");
            return bien();
        }
        if (t == "GetSourceActive") {
            const std::string clave = d.contains("sourceUuid") ? txt("sourceUuid") : txt("sourceName");
            if (auto it = saliendo_.find(clave); it != saliendo_.end() && it->second > 0) {
                --it->second;
                return bien({{"videoActive", false}, {"videoShowing", false}});
            }
            const bool esta = std::any_of(escenas.begin(), escenas.end(), [&](const EscenaM& e) {
                return e.nombre == clave || (uuids && e.uuid == clave);
            }) || std::any_of(entradas.begin(), entradas.end(), [&](const EntradaM& e) {
                return e.nombre == clave || (uuids && e.uuid == clave);
            });
            if (!esta) return sin_fuente(clave);
            return bien({{"videoActive", al_aire == clave}, {"videoShowing", al_aire == clave}});
        }
        if (t == "RemoveScene") {
            const bool por_uuid = d.contains("sceneUuid");
            auto it = std::find_if(escenas.begin(), escenas.end(), [&](const EscenaM& e) {
                return por_uuid ? uuids && e.uuid == txt("sceneUuid") : e.nombre == txt("sceneName");
            });
            if (it == escenas.end()) return sin_fuente(por_uuid ? txt("sceneUuid") : txt("sceneName"));
            saliendo_[it->nombre] = saliendo_[it->uuid] = quitadas_tardan;
            // Like OBS, another scene goes on air in place of a removed one.
            const bool estaba = it->nombre == al_aire;
            escenas.erase(it);
            if (estaba && !escenas.empty()) al_aire = escenas.front().nombre;
            return bien();
        }
        if (t == "RemoveInput") {
            const bool por_uuid = d.contains("inputUuid");
            auto it = std::find_if(entradas.begin(), entradas.end(), [&](const EntradaM& e) {
                return por_uuid ? uuids && e.uuid == txt("inputUuid") : e.nombre == txt("inputName");
            });
            if (it == entradas.end()) return sin_fuente(por_uuid ? txt("inputUuid") : txt("inputName"));
            const std::string nombre = it->nombre;
            saliendo_[it->nombre] = saliendo_[it->uuid] = quitadas_tardan;
            bool retenida = false;
            for (auto& e : escenas) {
                if (retiene_fuera_del_aire && e.nombre != al_aire && e.nombre != vista.value_or(al_aire)) {
                    retenida = retenida || std::any_of(e.items.begin(), e.items.end(),
                                                       [&](const ItemM& i) { return i.fuente == nombre; });
                    continue;
                }
                std::erase_if(e.items, [&](const ItemM& i) { return i.fuente == nombre; });
            }
            if (retenida) retenidas_.push_back(nombre);
            else entradas.erase(it);
            return bien();
        }
        if (t == "RemoveSceneItem") {
            EscenaM* e = escena(txt("sceneName"));
            if (!e) return sin_fuente(txt("sceneName"));
            auto it = std::find_if(e->items.begin(), e->items.end(),
                                   [&](const ItemM& i) { return i.id == d.value("sceneItemId", std::int64_t{-1}); });
            if (it == e->items.end()) return mal(600, "No scene items were found in the specified scene by that ID or offset.");
            const std::string fuente = it->fuente;
            e->items.erase(it);
            if (auto r = std::find(retenidas_.begin(), retenidas_.end(), fuente); r != retenidas_.end()) {
                const bool sigue = std::any_of(escenas.begin(), escenas.end(), [&](const EscenaM& x) {
                    return std::any_of(x.items.begin(), x.items.end(), [&](const ItemM& i) { return i.fuente == fuente; });
                });
                if (!sigue) {
                    retenidas_.erase(r);
                    std::erase_if(entradas, [&](const EntradaM& x) { return x.nombre == fuente; });
                }
            }
            return bien();
        }
        if (t == "StartStream" || t == "StopStream") {
            if (emitiendo == (t == "StartStream")) return mal(500, "The stream output is already in that state.");
            const bool a = t == "StartStream";
            cambiar_salida([this, a] { emitiendo = a; }, "StreamStateChanged", a, {});
            return bien();
        }
        if (t == "StartRecord" || t == "StopRecord") {
            if (grabando == (t == "StartRecord")) return mal(500, "The record output is already in that state.");
            const bool a = t == "StartRecord";
            json extra = json::object();
            if (!a) extra["outputPath"] = "/grabaciones/directo.mkv";
            cambiar_salida([this, a] { grabando = a; }, "RecordStateChanged", a, extra);
            return a ? bien() : bien({{"outputPath", "/grabaciones/directo.mkv"}});
        }
        if (t == "StartVirtualCam" || t == "StopVirtualCam") {
            camara = t == "StartVirtualCam";
            return bien();
        }
        if (t == "CreateScene") {
            if (es_fuente(txt("sceneName"))) return mal(601, "A source already exists by that scene name.");
            escenas.insert(escenas.begin(), EscenaM{txt("sceneName"), {}});
            recientes_.push_back(txt("sceneName"));
            lecturas_desde_creacion_ = 0;
            if (!uuids) return bien();
            escenas.front().uuid = "escena-" + std::to_string(siguiente_uuid++);
            return bien({{"sceneUuid", escenas.front().uuid}});
        }
        if (t == "CreateInput") {
            EscenaM* e = escena(txt("sceneName"));
            if (!e) return sin_fuente(txt("sceneName"));
            if (es_fuente(txt("inputName"))) return mal(601, "A source already exists by that input name.");
            EntradaM en;
            en.nombre = txt("inputName");
            en.tipo = txt("inputKind");
            en.ajustes = d.value("inputSettings", json::object());
            en.audio = en.tipo.ends_with("_capture");
            if (uuids) en.uuid = "entrada-" + std::to_string(siguiente_uuid++);
            entradas.push_back(en);
            e->items.push_back(ItemM{siguiente_id, en.nombre, true, false, json::object()});
            return bien({{"inputUuid", uuids ? json(en.uuid) : json(nullptr)}, {"sceneItemId", siguiente_id++}});
        }
        if (t == "CreateSceneItem") {
            EscenaM* e = escena(txt("sceneName"));
            if (!e) return sin_fuente(txt("sceneName"));
            if (!es_fuente(txt("sourceName"))) return sin_fuente(txt("sourceName"));
            e->items.push_back(ItemM{siguiente_id, txt("sourceName"), true, false, json::object()});
            return bien({{"sceneItemId", siguiente_id++}});
        }
        // Inputs. A rename carries the input's items with it, as OBS's
        // items show their source, not a name.
        if (t == "SetInputName") {
            EntradaM* e = entrada(txt("inputName"));
            if (!e) return sin_fuente(txt("inputName"));
            if (es_fuente(txt("newInputName"))) return mal(601, "A source already exists by that new input name.");
            for (auto* lista : {&escenas, &grupos})
                for (auto& s : *lista)
                    for (auto& i : s.items)
                        if (i.fuente == e->nombre) i.fuente = txt("newInputName");
            e->nombre = txt("newInputName");
            return bien();
        }
        if (t.starts_with("GetInput") || t.starts_with("SetInput")) {
            EntradaM* e = entrada(txt("inputName"));
            if (!e) return sin_fuente(txt("inputName"));
            if (t == "GetInputSettings") return bien({{"inputKind", e->tipo}, {"inputSettings", e->ajustes}});
            if (t == "SetInputSettings") {
                if (d.value("overlay", true)) {
                    for (auto& [k, v] : d["inputSettings"].items()) e->ajustes[k] = v;
                } else {
                    e->ajustes = d["inputSettings"];
                }
                return bien();
            }
            if (!e->audio) return mal(604, "The specified input does not support audio.");
            if (t == "GetInputVolume") return bien({{"inputVolumeDb", e->volumen_db}, {"inputVolumeMul", 1.0}});
            if (t == "GetInputMute") return bien({{"inputMuted", e->silenciada}});
            if (t == "GetInputAudioBalance") return bien({{"inputAudioBalance", e->balance}});
            if (t == "GetInputAudioSyncOffset") return bien({{"inputAudioSyncOffset", e->desfase}});
            if (t == "GetInputAudioMonitorType") return bien({{"monitorType", e->monitor}});
            if (t == "GetInputAudioTracks") return bien({{"inputAudioTracks", e->pistas}});
            if (t == "SetInputVolume") e->volumen_db = d["inputVolumeDb"].get<double>();
            if (t == "SetInputMute") e->silenciada = d["inputMuted"].get<bool>();
            if (t == "SetInputAudioBalance") e->balance = d["inputAudioBalance"].get<double>();
            if (t == "SetInputAudioSyncOffset") e->desfase = d["inputAudioSyncOffset"].get<std::int64_t>();
            if (t == "SetInputAudioMonitorType") e->monitor = txt("monitorType");
            if (t == "SetInputAudioTracks")
                for (auto& [k, v] : d["inputAudioTracks"].items()) e->pistas[k] = v;
            return bien();
        }
        // Replay buffer.
        if (t == "GetReplayBufferStatus" || t == "StartReplayBuffer" || t == "SaveReplayBuffer") {
            if (!repeticion) return mal(604, "Replay buffer is not available.");
            if (t == "GetReplayBufferStatus") return bien({{"outputActive", *repeticion}});
            if (t == "StartReplayBuffer") {
                if (*repeticion) return mal(500, "The replay buffer output is already active.");
                cambiar_salida([this] { repeticion = true; }, "ReplayBufferStateChanged", true, {});
                return bien();
            }
            if (!*repeticion) return mal(501, "Replay buffer is not active.");
            return bien();
        }
        if (t == "GetLastReplayBufferReplay") {
            if (ultimos_clips.empty()) return bien({{"savedReplayPath", nullptr}});
            std::string ruta = ultimos_clips.front();
            if (ultimos_clips.size() > 1) ultimos_clips.erase(ultimos_clips.begin());
            return bien({{"savedReplayPath", ruta}});
        }
        if (t == "GetSourceFilterKindList") {
            if (!tipos_de_filtro) return mal(204, "Your request type is not valid.");
            return bien({{"sourceFilterKinds", *tipos_de_filtro}});
        }
        // Filters.
        if (t == "GetSourceFilterList" || t == "GetSourceFilter" || t == "CreateSourceFilter" || t == "RemoveSourceFilter" ||
            t.starts_with("SetSourceFilter")) {
            EntradaM* e = entrada(txt("sourceName"));
            // A scene or a group carries no filters here.
            if (!e && t == "GetSourceFilterList")
                for (const auto* lista : {&escenas, &grupos})
                    for (const auto& s : *lista)
                        if (s.nombre == txt("sourceName")) return bien({{"filters", json::array()}});
            if (!e) return sin_fuente(txt("sourceName"));
            if (t == "GetSourceFilterList") {
                json l = json::array();
                for (std::size_t i = 0; i < e->filtros.size(); ++i) {
                    const auto& f = e->filtros[i];
                    l.push_back({{"filterEnabled", f.activado},
                                 {"filterIndex", i},
                                 {"filterKind", f.tipo},
                                 {"filterName", f.nombre},
                                 {"filterSettings", f.ajustes}});
                }
                return bien({{"filters", l}});
            }
            if (t == "GetSourceFilter") {
                for (std::size_t i = 0; i < e->filtros.size(); ++i) {
                    const auto& f = e->filtros[i];
                    if (f.nombre != txt("filterName")) continue;
                    return bien({{"filterEnabled", f.activado}, {"filterIndex", i}, {"filterKind", f.tipo},
                                 {"filterSettings", f.ajustes}});
                }
                return mal(600, "No filter was found in the source `" + txt("sourceName") + "` with that name.");
            }
            auto filtro = [&]() -> FiltroM* {
                for (auto& f : e->filtros)
                    if (f.nombre == txt("filterName")) return &f;
                return nullptr;
            };
            if (t == "CreateSourceFilter") {
                if (filtro()) return mal(601, "A filter already exists by that name.");
                e->filtros.push_back({txt("filterName"), txt("filterKind"), d.value("filterSettings", json::object()), true});
                return bien();
            }
            FiltroM* f = filtro();
            if (!f) return mal(600, "No filter was found in the source `" + e->nombre + "` with that name.");
            if (t == "RemoveSourceFilter") {
                e->filtros.erase(e->filtros.begin() + (f - e->filtros.data()));
                return bien();
            }
            if (t == "SetSourceFilterSettings") {
                // As OBS does: over what the filter holds unless overlay is false.
                if (d.value("overlay", true)) {
                    for (auto& [k, v] : d["filterSettings"].items()) f->ajustes[k] = v;
                } else {
                    f->ajustes = d["filterSettings"];
                }
            }
            if (t == "SetSourceFilterEnabled") f->activado = d["filterEnabled"].get<bool>();
            if (t == "SetSourceFilterIndex") {
                FiltroM copia = *f;
                e->filtros.erase(e->filtros.begin() + (f - e->filtros.data()));
                auto pos = std::min<std::size_t>(d["filterIndex"].get<std::size_t>(), e->filtros.size());
                e->filtros.insert(e->filtros.begin() + pos, copia);
            }
            return bien();
        }
        ADD_FAILURE() << "petición inesperada " << t;
        return mal(204, "Your request type is not valid.");
    }
};

// A small collection: two scenes (one nested in the other), an image with two
// filters, a colour and a microphone.
inline void coleccion_basica(ObsEnMemoria& obs) {
    EntradaM fondo{"Fondo", "color_source_v3", {{"color", 4278190335u}, {"width", 1920}, {"height", 1080}}};
    fondo.audio = false;
    EntradaM logo{"Logo", "image_source", {{"file", "/tmp/logo.png"}}};
    logo.audio = false;
    logo.filtros = {{"Brillo", "color_filter_v2", {{"brightness", 0.25}}, true},
                    {"Recorte", "crop_filter", {{"left", 10}}, false}};
    EntradaM micro{"Micro", "pulse_input_capture", {{"device_id", "default"}}};
    micro.volumen_db = -6.5;
    micro.filtros = {{"Ganancia", "gain_filter", {{"db", 3.0}}, true}};
    obs.entradas = {fondo, logo, micro};
    EscenaM juego{"Juego", {}};
    juego.items.push_back({1, "Fondo", true, true, {{"positionX", 0.0}, {"positionY", 0.0}, {"scaleX", 1.0}}});
    juego.items.push_back({2, "Logo", true, false, {{"positionX", 100.5}, {"positionY", 50.0}, {"rotation", 15.0}}});
    juego.items.push_back({3, "Micro", false, false, {{"positionX", 0.0}, {"positionY", 0.0}}});
    EscenaM charla{"Charla", {}};
    charla.items.push_back({1, "Juego", true, false, {{"positionX", 10.0}, {"positionY", 20.0}, {"scaleX", 0.5}}});
    charla.items.push_back({2, "Logo", true, false, {{"positionX", 5.0}, {"positionY", 5.0}}});
    obs.escenas = {charla, juego};
    obs.al_aire = "Juego";
}

}  // namespace prueba
