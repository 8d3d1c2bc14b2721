// The dispatcher: exact names, arguments read in parameter order with the JSON
// reader's texts, synchronous bodies at once, asynchronous ones as tasks on the
// back-end thread.

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "lib/despacho.hpp"
#include "lib/eventos.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_lib_despacho_test {

namespace {

using nlohmann::json;
using L = lib::Lector;

// Collects answers; works from any thread.
struct Buzon {
    // Guards `respuestas`, which the back-end thread may fill while the test thread waits on it.
    std::mutex m;
    std::condition_variable cv;
    std::vector<lib::Respuesta> respuestas;

    // The callback keeps a pointer to this box, so the box has to outlive every call that may
    // still answer.
    lib::Contestar contestar() {
        return [this](lib::Respuesta r) {
            std::lock_guard g(m);
            respuestas.push_back(std::move(r));
            cv.notify_all();
        };
    }
    // Returns as soon as there are at least `n` answers, even if they came before the call, and
    // false after ten seconds without them. The tests read `respuestas` without the lock
    // afterwards, so `n` must be the full number of answers expected by then.
    bool esperar(std::size_t n) {  // watchdog, never a fixed sleep
        std::unique_lock g(m);
        return cv.wait_for(g, std::chrono::seconds(10), [&] { return respuestas.size() >= n; });
    }
};

// Runs posted work only when told to.
struct Cola {
    // Jobs wait here in the order they were posted. That lets a test look at the state between the
    // dispatch and the run.
    std::deque<std::function<void()>> trabajos;
    lib::Ejecutor ejecutor() {
        return [this](std::function<void()> t) { trabajos.push_back(std::move(t)); };
    }
    void correr() {
        while (!trabajos.empty()) {
            // The job is taken out of the queue before it runs, so one that posts more work finds
            // the queue in order, and the loop runs the new work too.
            auto t = std::move(trabajos.front());
            trabajos.pop_front();
            t();
        }
    }
};

// Runs the job on the caller's thread before returning, so whatever it answers without suspending
// is already in the box when the dispatch returns.
lib::Ejecutor en_linea() {
    return [](std::function<void()> t) { t(); };
}

// Builds a command whose body answers with the arguments it was given, so a test sees exactly what
// the readers let through. `corridas`, when not null, counts the runs of the body and must outlive
// the command.
lib::Comando sincrono(std::string nombre, std::vector<lib::Argumento> args, int* corridas = nullptr) {
    lib::Comando c{.nombre = std::move(nombre), .clase = lib::Clase::Sincrona, .estados = {}, .argumentos = std::move(args)};
    c.sincrono = [corridas](const lib::Llamada& l) -> lib::Respuesta {
        if (corridas) ++*corridas;
        return l.args;
    };
    return c;
}

// Global because the coroutine body is a plain function with nowhere else to report, and atomic
// because it may run on another thread. The count carries over between tests, so a test that
// checks it sets it to zero first.
std::atomic<int> corridas_async{0};
std::atomic<Qt::HANDLE> hilo_del_cuerpo{nullptr};

// Takes the call by value: the coroutine keeps its own copy, which is still there when it resumes.
// A reference could point to something already gone by then.
QCoro::Task<lib::Respuesta> cuerpo_async(lib::Llamada l) {
    // Counted before the first suspension, so a count of zero means that the body was never
    // entered, not merely that it did not finish.
    ++corridas_async;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));  // really suspends on the thread's loop
    // Read after the suspension, so it names the thread on which the coroutine was resumed.
    hilo_del_cuerpo = QThread::currentThreadId();
    if (l.tiene("fallar")) co_return lib::rechazo("no salió");
    co_return l.args;
}

// Every command made here shares `cuerpo_async`, and so its two global records.
lib::Comando asincrono(std::string nombre, std::vector<lib::Argumento> args) {
    return lib::Comando{.nombre = std::move(nombre), .clase = lib::Clase::Asincrona, .estados = {},
                        .argumentos = std::move(args), .sincrono = {}, .asincrono = cuerpo_async};
}

// One dispatch of a synchronous command; its answer.
lib::Respuesta una(const lib::Tabla& t, lib::Peticion p) {
    lib::Estados estados;
    Buzon b;
    // With the inline executor a synchronous command has answered by the time this returns, so the
    // answer can be read at once without waiting.
    EXPECT_TRUE(lib::despachar_comando(t, estados, std::move(p), b.contestar(), en_linea()));
    EXPECT_EQ(b.respuestas.size(), 1u);
    // EXPECT notes a failure and goes on, so an empty box has to be handled here; reading its
    // first element would be undefined.
    return b.respuestas.empty() ? lib::rechazo("sin respuesta") : std::move(b.respuestas[0]);
}

// One reader, one input and one outcome. An empty `valor` leaves the key out, while json(nullptr)
// sends it as null, and several readers tell the two apart. `leido` counts only when `motivo` is
// empty.
struct CasoLector {
    const char* nombre;
    L lector;
    std::optional<json> valor;    // nothing: key absent
    std::optional<json> leido;    // what the body gets under "clave"; nothing: absent
    std::string motivo;           // empty: no error
};

// The readers convert nothing: "true" is no boolean, and 5.0 is no u32 although its value is
// whole. The f64 reader does take integers. An optional argument that is null or missing is left
// out of what the body gets, while a required JSON value may be null but not missing.
TEST(Despacho, LectoresDeArgumentos) {
    const auto modo = lib::enumeracion({"ancha", "acoplada"});
    const CasoLector casos[] = {
        {"texto", L::Texto, json("hola"), json("hola"), ""},
        {"texto ausente", L::Texto, std::nullopt, {}, "command cmd missing required key clave"},
        {"texto nulo", L::Texto, json(nullptr), {}, "invalid type: null, expected a string"},
        {"texto número", L::Texto, json(5), {}, "invalid type: integer `5`, expected a string"},
        {"texto opcional nulo", L::TextoOpcional, json(nullptr), std::nullopt, ""},
        {"texto opcional ausente", L::TextoOpcional, std::nullopt, std::nullopt, ""},
        {"texto opcional mal", L::TextoOpcional, json(5), {}, "invalid type: integer `5`, expected a string"},
        {"booleano texto", L::Booleano, json("true"), {}, "invalid type: string \"true\", expected a boolean"},
        {"booleano opcional nulo", L::BooleanoOpcional, json(nullptr), std::nullopt, ""},
        {"u32 tope", L::U32, json(4294967295u), json(4294967295u), ""},
        {"u32 entero con signo", L::U32, json(7), json(7u), ""},
        {"u32 pasado", L::U32, json(4294967296u), {}, "invalid value: integer `4294967296`, expected u32"},
        {"u32 negativo", L::U32, json(-1), {}, "invalid value: integer `-1`, expected u32"},
        {"u32 fracción", L::U32, json(2.5), {}, "invalid type: floating point `2.5`, expected u32"},
        {"u32 cinco punto cero", L::U32, json(5.0), {}, "invalid type: floating point `5.0`, expected u32"},
        {"u64 tope", L::U64, json(18446744073709551615ull), json(18446744073709551615ull), ""},
        {"u64 fracción", L::U64, json(2.5), {}, "invalid type: floating point `2.5`, expected u64"},
        {"u64 negativo", L::U64, json(-1), {}, "invalid value: integer `-1`, expected u64"},
        {"número entero", L::Numero, json(5), json(5.0), ""},
        {"número fracción", L::Numero, json(5.0), json(5.0), ""},
        {"número texto", L::Numero, json("5"), {}, "invalid type: string \"5\", expected f64"},
        {"f32 booleano", L::NumeroF32, json(true), {}, "invalid type: boolean `true`, expected f32"},
        {"número opcional nulo", L::NumeroOpcional, json(nullptr), std::nullopt, ""},
        {"objeto lista", L::Objeto, json::array(), {}, "invalid type: sequence, expected a map"},
        {"valor nulo", L::ValorJson, json(nullptr), json(nullptr), ""},
        {"valor ausente", L::ValorJson, std::nullopt, {}, "command cmd missing required key clave"},
        {"enumeración", L::Estructura, json("acoplada"), json("acoplada"), ""},
        {"enumeración desconocida", L::Estructura, json("ancho"), {},
         "unknown variant `ancho`, expected `ancha` or `acoplada`"},
        {"enumeración número", L::Estructura, json(3), {}, "invalid type: integer `3`, expected string or map"},
        {"enumeración opcional nula", L::EnumeracionOpcional, json(nullptr), std::nullopt, ""},
        {"enumeración opcional mala", L::EnumeracionOpcional, json("x"), {},
         "unknown variant `x`, expected `ancha` or `acoplada`"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        lib::Tabla t;
        // The enumeration is attached in every case, also to readers of other kinds, whose
        // expected results show that they take no notice of it.
        t.agregar(sincrono("cmd", {{"clave", caso.lector, modo}}));
        json args = {{"otro", 1}};  // members no argument names are ignored
        if (caso.valor) args["clave"] = *caso.valor;
        auto r = una(t, {"cmd", args});
        if (caso.motivo.empty()) {
            ASSERT_TRUE(r.ok()) << r.error();
            // The whole object is compared, so "otro" must be gone. JSON numbers compare by value
            // here, 5 being equal to 5.0, so this checks the number and not the type it is stored
            // as.
            if (caso.leido) EXPECT_EQ(r.valor(), json({{"clave", *caso.leido}}));
            else EXPECT_EQ(r.valor(), json::object());
        } else {
            ASSERT_FALSE(r.ok());
            // The reader gives only the reason; the dispatch puts the argument and the command in
            // front of it.
            EXPECT_EQ(r.error(), json("invalid args `clave` for command `cmd`: " + caso.motivo));
        }
    }
}

// Near misses in case, trailing space, length and prefix must all be unknown. An unknown name
// makes the dispatch return false without answering, so telling the page is left to the caller,
// with the text of `no_encontrado`.
TEST(Despacho, ElNombreSeComparaEnteroYSinCorrecciones) {
    int corridas = 0;
    lib::Tabla t;
    t.agregar(sincrono("exit_app", {}, &corridas));
    lib::Estados estados;
    Buzon b;
    for (const char* nombre : {"Exit_app", "exit_app ", "exit_ap", "", "plugin:exit_app"}) {
        EXPECT_FALSE(lib::despachar_comando(t, estados, {nombre, json::object()}, b.contestar(), en_linea())) << nombre;
    }
    EXPECT_EQ(corridas, 0);
    EXPECT_TRUE(b.respuestas.empty());
    EXPECT_EQ(lib::no_encontrado("Exit_app"), "Command Exit_app not found");
}

// A payload that is a list, null or a string counts as an object with no members: commands without
// arguments run, optional ones are absent, and required ones are missing.
TEST(Despacho, ArgumentosQueNoSonUnObjeto) {
    int corridas = 0;
    lib::Tabla t;
    t.agregar(sincrono("sin_args", {}, &corridas));
    t.agregar(sincrono("opcional", {{"a", L::TextoOpcional}}));
    t.agregar(sincrono("requerido", {{"a", L::TextoOpcional}, {"b", L::Booleano}, {"c", L::Texto}}));
    for (const json& args : {json::array({1, 2}), json(nullptr), json("x")}) {
        SCOPED_TRACE(args.dump());
        EXPECT_TRUE(una(t, {"sin_args", args}).ok());
        auto r = una(t, {"opcional", args});
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.valor(), json::object());
        // The first required argument in parameter order is the one reported.
        EXPECT_EQ(una(t, {"requerido", args}).error(),
                  json("invalid args `b` for command `requerido`: command requerido missing required key b"));
    }
    // One run of "sin_args" for each of the three payloads.
    EXPECT_EQ(corridas, 3);
}

// Both arguments are wrong, but reading stops at the first, so -1 for `b` is never reported.
TEST(Despacho, SoloSeInformaElPrimerArgumentoMaloYElCuerpoNoCorre) {
    int corridas = 0;
    lib::Tabla t;
    t.agregar(sincrono("cmd", {{"a", L::Texto}, {"b", L::U64}}, &corridas));
    EXPECT_EQ(una(t, {"cmd", {{"a", 1}, {"b", -1}}}).error(),
              json("invalid args `a` for command `cmd`: invalid type: integer `1`, expected a string"));
    EXPECT_EQ(corridas, 0);
}

// The third member of the request marks the payload as binary. Here even an optional argument is
// an error, whereas a JSON null payload would just leave it absent.
TEST(Despacho, UnaCargaBinariaNoLlevaArgumentos) {
    lib::Tabla t;
    t.agregar(sincrono("sin_args", {}));
    t.agregar(sincrono("cmd", {{"a", L::TextoOpcional}}));
    EXPECT_TRUE(una(t, {"sin_args", nullptr, true}).ok());
    EXPECT_EQ(una(t, {"cmd", nullptr, true}).error(),
              json("invalid args `a` for command `cmd`: command cmd expected a value for key a but the IPC call used "
                   "a bytes payload"));
}

TEST(Despacho, ElTextoDeLaPaginaSeLeeDentroDeLosLimites) {
    auto bien = lib::peticion_de_pagina("get_hwid", R"({"b":1,"a":[true]})", false);
    ASSERT_TRUE(bien) << bien.error();
    EXPECT_EQ(bien->comando, "get_hwid");
    // The members arrive in the other order; JSON objects compare by key, so that makes no
    // difference.
    EXPECT_EQ(bien->args, (json{{"a", {true}}, {"b", 1}}));
    // A binary payload is not parsed, so text that is no JSON passes and the arguments stay null.
    auto binario = lib::peticion_de_pagina("get_hwid", "no es json", true);
    ASSERT_TRUE(binario);
    EXPECT_TRUE(binario->binario);
    EXPECT_TRUE(binario->args.is_null());

    // 127 levels pass; one more, or a payload 100,000 deep, is refused unread.
    const auto anidado = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    // 126 lists inside the outer object make exactly 127 levels.
    EXPECT_TRUE(lib::peticion_de_pagina("plugin:event|emit", R"({"payload":)" + anidado(126) + "}", false));
    for (int n : {127, 100000}) {
        auto r = lib::peticion_de_pagina("plugin:event|emit", R"({"payload":)" + anidado(n) + "}", false);
        ASSERT_FALSE(r) << n;
        // The 11 characters of {"payload": come first, so the 127th bracket, which opens level
        // 128, is at column 11 + 127 = 138. The column is the same for 100,000 levels because
        // reading stops at that bracket.
        EXPECT_EQ(r.error(), "invalid args for command `plugin:event|emit`: recursion limit exceeded at line 1 column 138")
            << n;
    }
    // The byte C3 announces a two-byte character, and "(" cannot continue it. Only the start of
    // the message is checked, as the rest is the parser's own wording.
    auto roto = lib::peticion_de_pagina("get_hwid", "{\"a\":\"\xC3(\"}", false);
    ASSERT_FALSE(roto);
    EXPECT_TRUE(roto.error().starts_with("invalid args for command `get_hwid`: ")) << roto.error();
}

// An error from a body may be a string or an object. Either gets to the page as it was given,
// without the "invalid args" wording put on argument errors.
TEST(Despacho, ElErrorDelCuerpoLlegaSinCambios) {
    lib::Tabla t;
    t.agregar({.nombre = "texto", .clase = lib::Clase::Sincrona, .estados = {}, .argumentos = {},
               .sincrono = [](const lib::Llamada&) { return lib::rechazo("Conéctame con OBS primero."); }});
    t.agregar({.nombre = "objeto", .clase = lib::Clase::Sincrona, .estados = {}, .argumentos = {},
               .sincrono = [](const lib::Llamada&) -> lib::Respuesta {
                   return lib::falla(json({{"tipo", "x"}, {"mensaje", "y"}}));
               }});
    EXPECT_EQ(una(t, {"texto", json::object()}).error(), json("Conéctame con OBS primero."));
    EXPECT_EQ(una(t, {"objeto", json::object()}).error(), json({{"tipo", "x"}, {"mensaje", "y"}}));
}

TEST(Despacho, UnSincronoLentoVaAlCarrilYContestaAlTerminar) {
    int corridas = 0;
    lib::Tabla t;
    lib::Comando lento = sincrono("lento", {{"programa", L::Texto}}, &corridas);
    // Marks the body as slow: it goes to the last executor of the dispatch, not to the one for
    // tasks.
    lento.en_carril = true;
    t.agregar(std::move(lento));
    lib::Estados estados;
    Buzon b;
    Cola carril;
    // The body waits for the lane; the answer is the one the body gives.
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"lento", {{"programa", "obs"}}}, b.contestar(), en_linea(),
                                       carril.ejecutor()));
    // The task executor runs things inline, so an empty box shows that the body was handed to the
    // lane and not to it.
    EXPECT_TRUE(b.respuestas.empty());
    EXPECT_EQ(corridas, 0);
    // Its argument errors still come at once, without using the lane.
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"lento", json::object()}, b.contestar(), en_linea(),
                                       carril.ejecutor()));
    ASSERT_EQ(b.respuestas.size(), 1u);
    EXPECT_EQ(b.respuestas[0].error(),
              json("invalid args `programa` for command `lento`: command lento missing required key programa"));
    // Still only the first call: the one with the missing argument posted nothing.
    EXPECT_EQ(carril.trabajos.size(), 1u);
    carril.correr();
    ASSERT_EQ(b.respuestas.size(), 2u);
    EXPECT_EQ(b.respuestas[1].valor(), json({{"programa", "obs"}}));
    EXPECT_EQ(corridas, 1);
}

TEST(Despacho, AsincronoLeeSusArgumentosEnLaTarea) {
    // Other tests raise this count as well, so it starts from zero here.
    corridas_async = 0;
    lib::Tabla t;
    t.agregar(asincrono("cmd", {{"n", L::U32}}));
    lib::Estados estados;
    Buzon b;
    Cola cola;
    // The dispatch says yes at once; the argument error comes from the task.
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"cmd", {{"n", 2.5}}}, b.contestar(), cola.ejecutor()));
    // For a synchronous command this same mistake would have been answered before the dispatch
    // returned.
    EXPECT_TRUE(b.respuestas.empty());
    ASSERT_EQ(cola.trabajos.size(), 1u);
    cola.correr();
    ASSERT_TRUE(b.esperar(1));
    EXPECT_EQ(b.respuestas[0].error(),
              json("invalid args `n` for command `cmd`: invalid type: floating point `2.5`, expected u32"));
    // The task ran and answered, yet the body was never entered: the arguments are read first.
    EXPECT_EQ(corridas_async, 0);
}

TEST(Despacho, AsincronoCorreEnElHiloDeFondo) {
    prueba::asegurar_aplicacion();
    QThread fondo;
    QObject ancla;
    // The object serves only to name the thread. Work queued to it runs on the event loop of the
    // thread it was moved to.
    ancla.moveToThread(&fondo);
    fondo.start();
    const lib::Ejecutor ejecutor = [&ancla](std::function<void()> t) {
        QMetaObject::invokeMethod(&ancla, std::move(t), Qt::QueuedConnection);
    };

    lib::Tabla t;
    t.agregar(asincrono("cmd", {{"n", L::U32}, {"fallar", L::BooleanoOpcional}}));
    lib::Estados estados;
    Buzon b;
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"cmd", {{"n", 7}}}, b.contestar(), ejecutor));
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"cmd", {{"n", 8}, {"fallar", true}}}, b.contestar(), ejecutor));
    // Both answers have to be in before `respuestas` and the recorded thread are read without a
    // lock.
    ASSERT_TRUE(b.esperar(2));
    Qt::HANDLE id_fondo = nullptr;
    // Asks the thread itself for its id and waits for the reply. This works only because `ancla`
    // lives on another thread; a blocking call to one's own thread would deadlock.
    QMetaObject::invokeMethod(&ancla, [&] { id_fondo = QThread::currentThreadId(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(hilo_del_cuerpo.load(), id_fondo);
    // Both tasks suspend, so the test counts the results by kind and does not rely on which one
    // answers first.
    int buenas = 0, malas = 0;
    for (const auto& r : b.respuestas) {
        if (r.ok()) {
            ++buenas;
            EXPECT_EQ(r.valor(), json({{"n", 7u}}));
        } else {
            ++malas;
            EXPECT_EQ(r.error(), json("no salió"));
        }
    }
    EXPECT_EQ(buenas, 1);
    EXPECT_EQ(malas, 1);
    // A QThread must not be destroyed while it runs, so the loop is told to end and then waited
    // for. `ancla` is destroyed after that, when its thread no longer runs anything.
    fondo.quit();
    fondo.wait();
}

// A body that lets an exception out (an answer of another program read as the
// wrong type, as nlohmann throws it) fails its own call with a Spanish text;
// the error log says what and where, and the program, with the next call, goes on.
class CuerpoQueLanza : public unidad::CarpetaTemporal {
protected:
    // The base has to run first, since it prepares `dir`. With APPDATA pointing there, the error
    // log is written inside the test's own folder.
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
    }
};

QCoro::Task<lib::Respuesta> async_que_lanza(lib::Llamada) {
    // Suspends before the bad read, so the exception is thrown when the event loop resumes the
    // coroutine, long after the dispatch returned. A catch around the first call alone would miss
    // it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    (void)json(nullptr).get<std::string>();
    co_return json("nunca");
}

TEST_F(CuerpoQueLanza, FallaSoloEsaLlamadaYQuedaEnElRegistro) {
    prueba::asegurar_aplicacion();
    lib::Tabla t;
    t.agregar({.nombre = "sincrono_roto", .clase = lib::Clase::Sincrona, .estados = {}, .argumentos = {},
               .sincrono = [](const lib::Llamada&) -> lib::Respuesta { throw std::runtime_error("roto a la vista"); }});
    t.agregar({.nombre = "async_roto", .clase = lib::Clase::Asincrona, .estados = {}, .argumentos = {},
               .sincrono = {}, .asincrono = async_que_lanza});
    t.agregar(asincrono("cmd", {{"n", L::U32}}));
    lib::Estados estados;
    Buzon b;
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"sincrono_roto", json::object()}, b.contestar(), en_linea()));
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"async_roto", json::object()}, b.contestar(), en_linea()));
    EXPECT_TRUE(lib::despachar_comando(t, estados, {"cmd", {{"n", 1}}}, b.contestar(), en_linea()));
    // The timers of the two asynchronous commands need this thread's event loop, so the test
    // cannot block on `esperar` as the others do.
    prueba::hasta([&] {
        std::lock_guard g(b.m);
        return b.respuestas.size() == 3;
    });
    ASSERT_EQ(b.respuestas.size(), 3u);
    const json inesperado(std::string(lib::TEXTO_FALLO_INESPERADO));
    // The two failures are counted by the fixed text shown to the user. The exception's own
    // message must not be in the answer, only in the log.
    int fallidas = 0;
    for (const auto& r : b.respuestas) {
        if (r.ok()) EXPECT_EQ(r.valor(), json({{"n", 1u}}));
        else if (r.error() == inesperado) ++fallidas;
    }
    EXPECT_EQ(fallidas, 2);

    // Each line ends with the exception's message: the catch site's file (a
    // path on the build machine) says nothing of where it was thrown.
    const std::string log = leer(dir / "david" / "errores.log");
    EXPECT_NE(log.find("[nucl] v0.3.7 el comando sincrono_roto falló: roto a la vista\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[nucl] v0.3.7 el comando async_roto falló: [json.exception.type_error.302] type must be "
                       "string, but is null\n"),
              std::string::npos)
        << log;
}

// Letters, hyphens, underscores, colons and slashes are fine in a name; spaces, accented letters,
// dots, line breaks and the empty name are not.
TEST(Eventos, NombresYEntrega) {
    for (const char* bueno : {"appshell-exiting", "david://alerta", "david-plan", "appshell://update-progress", "a_b"}) {
        EXPECT_TRUE(lib::nombre_evento_valido(bueno)) << bueno;
    }
    for (const char* malo : {"", "con espacio", "acentuó", "a.b", "a\nb"}) EXPECT_FALSE(lib::nombre_evento_valido(malo)) << malo;
    std::vector<std::string> recibidos;
    lib::fijar_receptor_eventos([&](std::string e, json) { recibidos.push_back(e); });
    lib::emitir("david-plan", {{"paso", 1}});
    // An invalid name is dropped without reaching the receiver, which is why only one event is
    // expected below.
    lib::emitir("no valido", nullptr);
    // The receiver refers to the local `recibidos`, so it has to be removed before the test ends.
    lib::fijar_receptor_eventos({});
    lib::emitir("david-plan", nullptr);  // no shell: dropped, no failure
    EXPECT_EQ(recibidos, std::vector<std::string>{"david-plan"});
}

}  // namespace

}  // namespace unidad_lib_despacho_test
