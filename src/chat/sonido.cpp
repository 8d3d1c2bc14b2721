/*
 * Turns a complaint about sound into one concrete finding about OBS. queja sorts the message into
 * voice, game, music or everything; situar marks where each input stands as seen from the scene on
 * air; revisar then picks the inputs the complaint is about and reports either the first fault
 * found or that one of them does reach the stream. situar has to run before revisar, which relies
 * on the places it fills in. Echo goes its own way through revisar_eco, which looks only at how
 * the microphones are monitored.
 */
#include "chat/sonido.hpp"

#include <algorithm>
#include <cmath>

#include "decisor/texto.hpp"
#include "lib/base/numeros.hpp"

namespace chat::sonido {

namespace {

constexpr auto NO = std::string::npos;

// Plain substring search: the spaces around each phrase and around the padded name make it match
// whole words, so " mic " is found in " mic principal " but not in " mical ".
template <class Frases>
bool alguna(const std::string& acolchado, const Frases& frases) {
    return std::any_of(std::begin(frases), std::end(frases), [&](std::string_view f) { return acolchado.find(f) != NO; });
}

// Words that say the name of the sound, padded with spaces.
constexpr std::string_view DE_VOZ[] = {" micro ", " mic ", " microfono ", " voz ", " micros "};
constexpr std::string_view DEL_JUEGO[] = {" juego ", " game ", " partida ", " gameplay "};
constexpr std::string_view DE_MUSICA[] = {" musica ", " music ", " cancion ", " canciones ",
                                          " spotify ", " lofi ", " playlist "};

// Matches a fragment of the OBS kind, since the prefix changes with the platform: "input_capture"
// is found in both "wasapi_input_capture" and "pulse_input_capture".
bool de_tipo(const Entrada& e, std::initializer_list<std::string_view> trozos) {
    return std::any_of(trozos.begin(), trozos.end(),
                       [&](std::string_view t) { return e.tipo.find(t) != std::string::npos; });
}

// The inputs the complaint is about: those its own words name; else those
// whose names say that sound; else those of the kind that carries it.
std::vector<const Entrada*> de_que_habla(Que que, std::string_view mensaje, const EstadoSonido& estado) {
    std::vector<std::string> nombres;
    for (const auto& e : estado.entradas) nombres.push_back(e.nombre);
    std::vector<std::string> palabras;
    {
        const std::string k = decisor::clave_nombre(mensaje);
        std::size_t i = 0;
        while (i < k.size()) {
            // For the last word find gives npos, which min turns into the end of the text; `i`
            // then passes the end and the loop stops.
            const auto fin = std::min(k.find(' ', i), k.size());
            const std::string w = k.substr(i, fin - i);
            i = fin + 1;
            // Words of the complaint itself, which must not count as naming a source. In «no hay
            // audio», "no" is too short and the other two are listed here, so no word is left to
            // match against the names.
            static constexpr std::string_view QUEJA[] = {"oye",   "oyen",  "suena", "suenan", "escucha", "escuchan",
                                                         "sonido", "audio", "nada",  "nadie",  "casi",    "pasa",
                                                         "bien",  "nunca", "hay",   "tengo",  "ningun",  "ninguna"};
            if (w.size() < 3 || decisor::palabra_vacia(w)) continue;
            if (std::find(std::begin(QUEJA), std::end(QUEJA), w) != std::end(QUEJA)) continue;
            palabras.push_back(w);
        }
    }
    // The pointers go into `estado.entradas`, so the result is valid only while that vector lives
    // and is not changed.
    std::vector<const Entrada*> v;
    const auto nombradas = decisor::nombres_por_palabras(palabras, nombres);
    // «no se me oye por encima del juego» is about the voice all the same.
    const auto de_voz = [](const Entrada& e) {
        return alguna(" " + decisor::clave_nombre(e.nombre) + " ", DE_VOZ) || de_tipo(e, {"input_capture"});
    };
    for (const auto& e : estado.entradas)
        if (std::find(nombradas.begin(), nombradas.end(), e.nombre) != nombradas.end() && (que != Que::voz || de_voz(e)))
            v.push_back(&e);
    // Inputs the message names win over any guess by sound. With none named, a complaint about
    // everything takes all the inputs, and the other sounds go on to the search by name and then
    // by kind.
    if (!v.empty() || que == Que::todo) {
        if (v.empty())
            for (const auto& e : estado.entradas) v.push_back(&e);
        return v;
    }
    const auto por_nombre = [&](const auto& palabras_del_sonido) {
        for (const auto& e : estado.entradas)
            if (alguna(" " + decisor::clave_nombre(e.nombre) + " ", palabras_del_sonido)) v.push_back(&e);
    };
    const auto por_tipo = [&](std::initializer_list<std::string_view> trozos) {
        for (const auto& e : estado.entradas)
            if (de_tipo(e, trozos)) v.push_back(&e);
    };
    // The kind is tried only when no name fits, so a source called «Micro» keeps other capture
    // devices out. The result can still be empty, which revisar handles.
    switch (que) {
        case Que::voz:
            por_nombre(DE_VOZ);
            if (v.empty()) por_tipo({"input_capture"});
            break;
        case Que::juego:
            por_nombre(DEL_JUEGO);
            // A game is usually heard through the desktop's sound.
            if (v.empty()) por_tipo({"game_capture", "application_audio", "output_capture"});
            break;
        case Que::musica:
            por_nombre(DE_MUSICA);
            if (v.empty()) por_tipo({"output_capture"});
            break;
        case Que::todo: break;
    }
    return v;
}

std::string comillas(std::string_view s) { return "«" + std::string(s) + "»"; }

decisor::Propuesta con(int regla, std::string razon, std::optional<std::string> accion = std::nullopt,
                       std::map<std::string, nlohmann::json> argumentos = {}) {
    decisor::Propuesta p;
    p.regla = regla;
    p.razon = std::move(razon);
    p.accion = std::move(accion);
    p.argumentos = std::move(argumentos);
    // A fault OBS must mend by hand offers nothing in its place.
    p.sin_alternativas = !p.accion;
    return p;
}

constexpr std::string_view SOLO_MONITOR = "OBS_MONITORING_TYPE_MONITOR_ONLY";
constexpr std::string_view MONITOR_Y_SALIDA = "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT";

// What keeps `e` out of the stream, mended; none when nothing does.
std::optional<decisor::Propuesta> fallo(const Entrada& e, const std::string& escena) {
    const std::string n = comillas(e.nombre);
    // The order of the checks matters, because only the first fault is returned: an input both
    // muted and too low is offered its sound back, and the level comes up only if it is asked
    // about again.
    if (e.silenciada)
        return con(9, n + " está silenciada en OBS: por eso no se oye en el directo. Le devuelvo el sonido.",
                   "audio.silenciar_fuente", {{"fuente", e.nombre}, {"silenciar", false}});
    const std::string subir = "La subo a " + lib::en_db(NIVEL_OFRECIDO_DB) + "; si quieres otra cifra, dímela.";
    // A level that is absent counts as silence, just like −60 dB or less; the dereferences further
    // down rely on this return.
    if (!e.db || *e.db <= -60)
        return con(10, n + " tiene el volumen al mínimo en OBS (−∞): así no se oye nada. " + subir,
                   "audio.ajustar_volumen", {{"fuente", e.nombre}, {"db", NIVEL_OFRECIDO_DB}});
    // Rounded to one decimal for the text only: −47.26 is shown as −47.3, while the comparison
    // uses the exact value.
    if (*e.db < MUY_BAJO_DB)
        return con(10,
                   n + " está muy baja en OBS, a " + lib::en_db(std::round(*e.db * 10) / 10, 1) +
                       ": casi no se oye. " + subir,
                   "audio.ajustar_volumen", {{"fuente", e.nombre}, {"db", NIVEL_OFRECIDO_DB}});
    // No action is passed here, so the proposal is only an explanation, with its alternatives
    // switched off by `con`.
    if (e.monitor == SOLO_MONITOR)
        return con(10, n + " está en «Solo monitorización (salida silenciada)»: tú la oyes, pero no sale en el directo "
                           "ni en la grabación. Eso no lo cambio yo: en OBS, en el menú «Editar» → «Propiedades de audio "
                           "avanzadas», pon su «Monitorización de audio» en «Monitorización y salida».");
    if (e.donde == Entrada::Donde::oculta) {
        // situar sets `mostrar` to the topmost hidden item on the way to the input. When that is
        // the input itself, it is the one to show. Otherwise a group or nested scene hides it, and
        // showing the input would change nothing: for «Micro» inside a hidden «Voces», the action
        // shows «Voces» in the scene `en`.
        if (e.mostrar == e.nombre)
            return con(25, n + " está oculta en " +
                               (e.en == escena ? "la escena al aire " + comillas(escena)
                                               : comillas(e.en) + ", que sale en la escena al aire") +
                               ", y oculta no suena. La vuelvo a mostrar.",
                       "obs.ver_fuente", {{"fuente", e.nombre}, {"visible", true}, {"escena", e.en}});
        return con(25, n + " está dentro de " + comillas(e.mostrar) + ", que está oculto en la escena al aire " +
                           comillas(escena) + ": así no suena. Muestro " + comillas(e.mostrar) + ".",
                   "obs.ver_fuente", {{"fuente", e.mostrar}, {"visible", true}, {"escena", e.en}});
    }
    // Inputs on air or global pass every check and end up with no fault.
    if (e.donde == Entrada::Donde::fuera)
        return con(10, n + " no está en la escena al aire " + comillas(escena) +
                           ": solo suena lo que tiene la escena que se emite. En OBS, añádela a esa escena con el «+» "
                           "del panel «Fuentes» → «Añadir existentes», o cambia a una escena que la tenga.");
    return std::nullopt;
}

// Gives the level as the user reads it: −12.34 becomes −12.3 with its unit, and an absent level is
// written as −∞.
std::string nivel(const Entrada& e) {
    return e.db ? lib::en_db(std::round(*e.db * 10) / 10, 1) : std::string("−∞");
}

}  // namespace

// Microphones are found by name or by kind, so one with an unusual name still counts. The first
// one that is both monitored and sent out settles the answer; with no microphone there is nothing
// to say and the caller gets none.
std::optional<decisor::Propuesta> revisar_eco(const EstadoSonido& estado) {
    std::vector<const Entrada*> micros;
    for (const auto& e : estado.entradas)
        if (alguna(" " + decisor::clave_nombre(e.nombre) + " ", DE_VOZ) || de_tipo(e, {"input_capture"}))
            micros.push_back(&e);
    if (micros.empty()) return std::nullopt;
    for (const auto* e : micros)
        if (e->monitor == MONITOR_Y_SALIDA)
            return con(12, comillas(e->nombre) +
                               " está en «Monitorización y salida» en OBS: tu voz sale también por tus altavoces o "
                               "cascos, y si el micro o el audio del escritorio la vuelven a coger, se oye doble. Eso no "
                               "lo cambio yo: en OBS, en el menú «Editar» → «Propiedades de audio avanzadas», pon su "
                               "«Monitorización de audio» en «Monitorización desactivada».");
    std::string nombres;
    // Joins the names as Spanish does, with a comma between them and «y» before the last: one
    // gives «A», two give «A» y «B», three give «A», «B» y «C».
    for (std::size_t i = 0; i < micros.size(); ++i)
        nombres += (i == 0 ? "" : i + 1 == micros.size() ? " y " : ", ") + comillas(micros[i]->nombre);
    // Starts from the decider's own answer to an echo complaint and keeps its rule and action;
    // only the reason gains what was read in OBS in front.
    decisor::Propuesta p = decisor::simulado::decidir("tengo eco");
    p.razon = "En OBS " + nombres + (micros.size() == 1 ? " tiene" : " tienen") +
              " la monitorización desactivada: el eco no viene de ahí. " + p.razon;
    return p;
}

namespace {

// The phrases and words of a complaint as they sound: made once, since every
// message is asked about them.
class Sonadas {
public:
    template <class Frases>
    explicit Sonadas(const Frases& frases) {
        // All the keys are made before any words are taken from them: a growing vector moves its
        // strings, and views taken earlier would be left dangling.
        for (std::string_view f : frases) claves_.push_back(decisor::como_suena(f));
        // The words point into the keys, which stay where they are from here on.
        for (const auto& c : claves_) palabras_.emplace_back(c);
    }
    Sonadas(std::initializer_list<std::string_view> frases) : Sonadas(std::vector<std::string_view>(frases)) {}
    // A copy's words would still point into the keys of the object it was copied from, so copying
    // is forbidden; declaring this also leaves the class without a move.
    Sonadas(const Sonadas&) = delete;
    Sonadas& operator=(const Sonadas&) = delete;

    bool alguna_en(const decisor::PalabrasDichas& texto) const {
        return std::any_of(palabras_.begin(), palabras_.end(),
                           [&](const decisor::PalabrasDichas& f) { return decisor::dicho_en(texto, f); });
    }

private:
    // Declared before `palabras_`, so the keys outlive the words that point into them when the
    // object is destroyed.
    std::vector<std::string> claves_;
    std::vector<decisor::PalabrasDichas> palabras_;
};

struct FrasesDeQueja {
    Sonadas de_mi_voz{"no se me oye", "no se me oyen", "no se me escucha", "no me oyen", "no me escuchan",
                      "nadie me oye", "nadie me escucha", "no me oye nadie", "no me escucha nadie"};
    Sonadas no_se_oye{"no se oye", "no se oyen", "no se escucha", "no se escuchan", "no suena", "no suenan",
                      "no hay sonido", "no hay audio", "sin sonido", "sin audio", "no tengo sonido", "no tengo audio"};
    Sonadas no_va{"no va", "no me va", "no funciona", "no me funciona", "no anda",
                  "no furula", "no sirve", "no capta", "no pilla", "no coge"};
    Sonadas de_voz{DE_VOZ};
    Sonadas del_juego{DEL_JUEGO};
    Sonadas de_musica{DE_MUSICA};
};

// Built on the first call, which the language makes safe between threads, and only read
// afterwards, so all threads share one set.
const FrasesDeQueja& frases_de_queja() {
    static const FrasesDeQueja f;
    return f;
}

}  // namespace

namespace {

std::optional<Que> queja_leida(std::string_view mensaje) {
    // Read by how it sounds, so a complaint typed in a hurry («nose me oye»,
    // «no se me olle», «no se me escuha») is the same complaint.
    const std::string t = decisor::como_suena(mensaje);
    // `dichas` points into `t`, which therefore has to stay alive and unchanged until the last
    // phrase is looked up.
    const decisor::PalabrasDichas dichas(t);
    const auto dicha = [&](const Sonadas& frases) { return frases.alguna_en(dichas); };
    const auto& f = frases_de_queja();
    const bool de_mi_voz = dicha(f.de_mi_voz);
    const bool no_se_oye = dicha(f.no_se_oye);
    // «mi micro no va», «el micro no funciona»: the mic named, and that it
    // does not work.
    const bool no_va = dicha(f.de_voz) && dicha(f.no_va);
    // A microphone that does not work is a complaint by itself, even if nothing is said about
    // hearing.
    if (no_va) return Que::voz;
    // Naming a sound is not enough: «sube la musica» mentions music but complains of nothing, so
    // it gives none.
    if (!de_mi_voz && !no_se_oye) return std::nullopt;
    // Voice goes before game and music, so «no se me oye por encima del juego» is about the voice.
    // «No se oye el juego» gets past this line and gives the game, and a bare «no se oye» ends as
    // everything.
    if (de_mi_voz || dicha(f.de_voz)) return Que::voz;
    if (dicha(f.del_juego)) return Que::juego;
    if (dicha(f.de_musica)) return Que::musica;
    return Que::todo;
}

}  // namespace

std::optional<Que> queja(std::string_view mensaje) {
    // One decision asks this of the same text several times: the last answer
    // on this thread is kept (long texts are read each time).
    thread_local std::string ultimo;
    thread_local std::optional<Que> respuesta;
    // Needed besides `respuesta`, because none is a valid answer to keep, and because an empty
    // first message would equal the still empty `ultimo`.
    thread_local bool hay = false;
    if (hay && mensaje == ultimo) return respuesta;
    auto r = queja_leida(mensaje);
    // Texts over 2000 bytes are not stored, which bounds what each thread holds on to; the answer
    // kept before stays valid for its own text.
    if (mensaje.size() <= 2000) {
        ultimo.assign(mensaje);
        respuesta = r;
        hay = true;
    }
    return r;
}

// Fills at most one of the two results: `arreglo` with what to mend, or `bien` when an input is
// heard. Both stay empty when OBS has inputs but none matches the game or the music asked about.
Revision revisar(Que que, std::string_view mensaje, const EstadoSonido& estado) {
    Revision r;
    const auto entradas = de_que_habla(que, mensaje, estado);
    // No mic at all, or nothing with sound: that is what nobody hears.
    if (entradas.empty() && (que == Que::voz || estado.entradas.empty())) {
        r.arreglo = con(10, que == Que::voz
                                ? "En OBS no hay ninguna fuente de micro: sin una «Captura de entrada de audio» tu voz "
                                  "no sale en el directo. Añádela en OBS con el «+» del panel «Fuentes»."
                                : "En OBS no hay ninguna fuente con sonido: no sale nada que oír en el directo. Añade "
                                  "una en OBS con el «+» del panel «Fuentes».");
        return r;
    }
    if (entradas.empty()) return r;
    std::optional<decisor::Propuesta> primero;
    // One input without faults outweighs the faults of the rest: with a muted first microphone and
    // a working second one, the answer is that the second is heard, and the fault already kept is
    // dropped. Only if all of them fail does the first fault, in the order of the inputs, become
    // the answer.
    for (const auto* e : entradas) {
        auto f = fallo(*e, estado.escena);
        if (!f) {
            // One of them reaches the stream: OBS is not what keeps it quiet.
            r.bien = "En OBS " + comillas(e->nombre) + " suena: tiene sonido, está a " + nivel(*e) +
                     ", sale en el directo" +
                     (e->donde == Entrada::Donde::global ? std::string(" desde los ajustes de audio de OBS.")
                                                         : " y está en la escena al aire " + comillas(estado.escena) + ".");
            return r;
        }
        if (!primero) primero = std::move(f);
    }
    r.arreglo = std::move(primero);
    return r;
}

EstadoSonido situar(std::string al_aire, const ItemsPorEscena& items, const std::vector<std::string>& globales,
                    std::vector<Entrada> entradas) {
    // Gives null for a name that has no item list, which is how the walk below recognises a plain
    // source and goes no deeper.
    const auto items_de = [&](const std::string& escena) -> const std::vector<Item>* {
        for (const auto& [nombre, lista] : items)
            if (nombre == escena) return &lista;
        return nullptr;
    };
    // Where each name shows from the scene on air: visible through every
    // level, or hidden, with the topmost hidden item on its way and the scene
    // that item is shown in.
    struct Visto {
        bool visible = true;
        std::string mostrar, en;
    };
    std::vector<std::pair<std::string, Visto>> vistos;
    // Keeps one entry per name. A visible sighting replaces a hidden one, since being shown once
    // is enough to be heard; between two hidden ones the first stays.
    const auto anotar = [&](const std::string& nombre, const Visto& v) {
        for (auto& [n, ya] : vistos)
            if (n == nombre) {
                if (!ya.visible && v.visible) ya = v;
                return;
            }
        vistos.emplace_back(nombre, v);
    };
    // A group's items are shown through the scene that holds the group; a
    // nested scene's, through that scene.
    const auto recorrer = [&](const auto& self, const std::string& lista_de, const std::string& dueno, bool visible,
                              const Visto* oculto, int nivel) -> void {
        const auto* lista = items_de(lista_de);
        // Levels 0 to 3 are read: the scene on air and three more below it. The limit also ends
        // the walk when scenes contain each other in a circle.
        if (!lista || nivel > 3) return;
        for (const auto& i : *lista) {
            Visto v;
            // An item shows only if everything above it does. Take a hidden group «Voces» in the
            // scene «Juego» with a visible «Micro» inside: «Voces» records itself and «Juego», and
            // «Micro», hidden through its parent, inherits both values, so the fix points at the
            // group.
            v.visible = visible && i.visible;
            if (!v.visible) {
                v.mostrar = oculto ? oculto->mostrar : i.nombre;
                v.en = oculto ? oculto->en : dueno;
            }
            anotar(i.nombre, v);
            // Skips an item named like the list it is in, which would only read the same list
            // again. The call below passes the address of `v`, which is valid because the
            // recursion ends before this turn of the loop does.
            if (i.nombre != lista_de)
                self(self, i.nombre, i.grupo ? dueno : i.nombre, v.visible, v.visible ? nullptr : &v, nivel + 1);
        }
    };
    recorrer(recorrer, al_aire, al_aire, true, nullptr, 0);
    for (auto& e : entradas) {
        // Global inputs are settled first, because they sound whatever scene is on air; a hidden
        // item of the same name must not mark them as hidden.
        if (std::find(globales.begin(), globales.end(), e.nombre) != globales.end()) {
            e.donde = Entrada::Donde::global;
            continue;
        }
        const auto v = std::find_if(vistos.begin(), vistos.end(), [&](const auto& x) { return x.first == e.nombre; });
        if (v == vistos.end()) {
            e.donde = Entrada::Donde::fuera;
        } else if (v->second.visible) {
            e.donde = Entrada::Donde::al_aire;
        } else {
            // Only hidden inputs get `mostrar` and `en`, so those two fields mean something only
            // together with this place.
            e.donde = Entrada::Donde::oculta;
            e.mostrar = v->second.mostrar;
            e.en = v->second.en;
        }
    }
    // `al_aire` is moved out only now, since the walk read it by reference.
    return EstadoSonido{std::move(al_aire), std::move(entradas)};
}

// Works by exclusion: any action other than these three passes, including one added to the
// catalogue later.
bool ofrecible_por_sonido(std::string_view accion) {
    return accion != "obs.diagnosticar" && accion != "obs.cambiar_salida" && accion != "obs.cambiar_bitrate";
}

}  // namespace chat::sonido
