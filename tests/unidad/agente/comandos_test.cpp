// The agent's commands as the front end calls them: the permission answer
// against the agent state, the notebook and the saved conversation in a fresh
// data folder.

#include <gtest/gtest.h>

#include "agente/comandos.hpp"
#include "agente/cuaderno/cuaderno.hpp"
#include "agente/plan/estado.hpp"
#include "agente/lecturas.hpp"
#include "lib/despacho.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "lib/redactor.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/secretos_dichos.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_comandos_test {

namespace {

using Json = nlohmann::json;

// Fixture that registers the agent's commands in an empty table and calls them by name. It holds
// the same agent state as the commands, so a test can plant a permission request or look at what
// was allowed without going through a command.
class ComandosAgente : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;
    std::shared_ptr<agente::EstadoAgente> estado;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        agente::registrar(tabla, estados);
        // Taken after registrar, so that the pointer leads to the state the commands work on.
        estado = estados.de<agente::EstadoAgente>();
    }

    // The answer, or the refusal, of one command called as the front end does.
    lib::Respuesta llamar(const std::string& comando, Json args = Json::object()) {
        const auto* c = tabla.buscar(comando);
        // An ASSERT cannot be used in a function that returns a value, so the miss is recorded
        // here and the next line keeps the null pointer from being used.
        EXPECT_NE(c, nullptr) << comando;
        if (!c) return lib::rechazo("no existe");
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        // Bad arguments come back as an ordinary refusal and the handler does not run. Tests that
        // care about the difference look at what was left unchanged.
        if (!leidos.ok()) return lib::rechazo(leidos.error());
        lib::Llamada l{comando, *leidos, &estados};
        // Commands come with an asynchronous or a synchronous handler. The first kind is run to
        // its end here, so callers get a finished answer either way.
        if (c->asincrono) return prueba::correr(c->asincrono(l));
        return c->sincrono(l);
    }

    // Leaves a request waiting as if the agent had asked, replacing any earlier one. The names
    // must be readings that need permission, because the lookup is dereferenced unchecked.
    void pedir(std::string id, std::vector<std::string> lecturas) {
        agente::PeticionPermiso p{std::move(id), {}};
        for (const auto& l : lecturas) p.lecturas.push_back(*agente::lectura_con_permiso(l));
        estado->peticion_permiso = std::move(p);
    }

    std::filesystem::path respaldos() { return *obs::respaldo::carpeta_respaldos(); }
};

const Json NO_ACTIVA = "Esa petición de permiso ya no está activa.";

// camaras is both allowed already and asked for again, and must appear once. The answer is the
// full allowed set, not just what was added, and accepting uses the request up.
TEST_F(ComandosAgente, PermisoAceptadoSeSumaALoPermitido) {
    estado->permitidas = {"camaras"};
    pedir("permiso-1", {"hardware", "red", "camaras"});
    auto r = llamar("david_permiso", {{"id", "permiso-1"}, {"aceptar", true}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, (Json{"camaras", "hardware", "red"}));
    EXPECT_FALSE(estado->peticion_permiso);
    // The same request a second time is no longer there.
    auto otra = llamar("david_permiso", {{"id", "permiso-1"}, {"aceptar", true}});
    ASSERT_FALSE(otra.ok());
    EXPECT_EQ(otra.error(), NO_ACTIVA);
}

// The answer is still the allowed set, so with nothing allowed it is an empty list and not null.
TEST_F(ComandosAgente, PermisoRechazadoNoCambiaNada) {
    pedir("permiso-2", {"servicios"});
    auto r = llamar("david_permiso", {{"id", "permiso-2"}, {"aceptar", false}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, Json::array());
    EXPECT_TRUE(estado->permitidas.empty());
}

// An answer with the wrong id is refused and also drops the waiting request, so the right id sent
// afterwards comes too late and allows nothing.
TEST_F(ComandosAgente, PermisoConOtroIdBorraLaPeticion) {
    pedir("permiso-3", {"red"});
    auto r = llamar("david_permiso", {{"id", "permiso-4"}, {"aceptar", true}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), NO_ACTIVA);
    EXPECT_FALSE(estado->peticion_permiso);
    EXPECT_FALSE(llamar("david_permiso", {{"id", "permiso-3"}, {"aceptar", true}}).ok());
    EXPECT_TRUE(estado->permitidas.empty());
}

// Text in place of a boolean, or a missing id, is stopped by the argument reader. The request
// stays waiting, unlike after a well-formed answer with the wrong id.
TEST_F(ComandosAgente, PermisoConArgumentosMalosNoTocaLaPeticion) {
    pedir("permiso-5", {"red"});
    EXPECT_FALSE(llamar("david_permiso", {{"id", "permiso-5"}, {"aceptar", "sí"}}).ok());
    EXPECT_FALSE(llamar("david_permiso", {{"aceptar", true}}).ok());
    EXPECT_TRUE(estado->peticion_permiso);
}

// An empty notebook reads as an empty list, and forgetting it answers null whether or not there
// was anything to forget.
TEST_F(ComandosAgente, Cuaderno) {
    EXPECT_EQ(*llamar("david_cuaderno"), Json::array());
    EXPECT_EQ(*llamar("david_cuaderno_olvidar"), Json());
    // Written through the notebook module and read through the command, which shows that both use
    // the same folder.
    ASSERT_TRUE(agente::cuaderno::apuntar(respaldos(), "usa un Shure", 7).ok());
    EXPECT_EQ(*llamar("david_cuaderno"), Json::parse(R"([{"cuando":7,"texto":"usa un Shure"}])"));
    EXPECT_EQ(*llamar("david_cuaderno_olvidar"), Json());
    EXPECT_EQ(*llamar("david_cuaderno"), Json::array());
}

TEST_F(ComandosAgente, ConversacionGuardadaCargadaYArchivada) {
    // Nothing saved is a plain null and not an error. The damaged file at the end must be told
    // apart from this.
    EXPECT_EQ(*llamar("david_conversacion_cargar"), Json());
    const Json c = Json::parse(
        R"({"id":"c 1","empezada":9,"tokens":3,"recuerdos":[{"de":"usuario","texto":"hola","visible":null},{"de":"david","texto":"x","visible":"y"}]})");
    ASSERT_TRUE(llamar("david_conversacion_guardar", {{"conversacion", c}}).ok());
    const auto cargada = llamar("david_conversacion_cargar");
    // The null visible of the first message is left out on loading, while the one with text is
    // kept.
    EXPECT_EQ(*cargada,
              Json::parse(R"({"id":"c 1","empezada":9,"tokens":3,"recuerdos":[{"de":"usuario","texto":"hola"},{"de":"david","texto":"x","visible":"y"}]})"));
    // The page gets the record in its own key order, not sorted.
    ASSERT_NE(cargada.escrita(), nullptr);
    EXPECT_EQ(cargada.escrita()->dump(),
              R"({"id":"c 1","empezada":9,"tokens":3,"recuerdos":[{"de":"usuario","texto":"hola"},{"de":"david","texto":"x","visible":"y"}]})");

    // A record that does not fit is refused by the argument reader; nothing is written.
    Json mala = c;
    // tokens has to be a whole number. The 3 read back below shows that the earlier record
    // survived the refused save.
    mala["tokens"] = 1.5;
    auto r = llamar("david_conversacion_guardar", {{"conversacion", mala}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ((*llamar("david_conversacion_cargar"))["tokens"], 3);

    EXPECT_EQ(*llamar("david_conversacion_archivar"), Json());
    EXPECT_EQ(*llamar("david_conversacion_cargar"), Json());
    // The archive name joins the start time and the id without its space: 9 and "c 1" give
    // 9-c1.json.
    EXPECT_TRUE(std::filesystem::exists(respaldos().parent_path() / "conversaciones" / "9-c1.json"));

    // A damaged one is the page's error, not "nothing saved".
    escribir(respaldos().parent_path() / "conversaciones" / "actual.json", "{\"id\":");
    const auto danada = llamar("david_conversacion_cargar");
    ASSERT_FALSE(danada.ok());
    EXPECT_EQ(danada.error(), Json("actual.json está dañada"));
}

// The conversation file keeps what the model got: the page gives what the
// streamer typed, and no value typed for a secret, nor the password in
// use, reaches the disk; the streamer's ordinary sentences and david's
// answers stay as they were.
TEST_F(ComandosAgente, LaConversacionGuardadaNoGuardaSecretos) {
    // Registered before the save, so that the saving code can recognise this value in what was
    // typed.
    lib::fijar_secreto("prueba.conversacion", prueba::SECRETO_GUARDADO);
    Json recuerdos = Json::array();
    auto decir = [&](const std::string& de, std::string_view texto) {
        recuerdos.push_back({{"de", de}, {"texto", std::string(texto)}, {"visible", nullptr}});
    };
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        // Some values count as secret because of the sentences before them, so those are said
        // first and in order. Empty entries are skipped.
        for (std::string_view antes : c.antes)
            if (!antes.empty()) decir("usuario", antes);
        decir("usuario", c.texto);
        decir("david", "Vale, lo apunto.");
    }
    for (std::string_view d : prueba::DISFRACES_DEL_SECRETO) decir("usuario", d);
    for (std::string_view frase : prueba::FRASES_CORRIENTES) decir("usuario", frase);
    // The value in use must also go when david repeats it: this line holds pieces that the file is
    // checked for below.
    decir("david", "La tuya es gato azul con sombrero");
    const Json c = {{"id", "c"}, {"empezada", 9}, {"tokens", 0}, {"recuerdos", recuerdos}};
    ASSERT_TRUE(llamar("david_conversacion_guardar", {{"conversacion", c}}).ok());
    lib::fijar_secreto("prueba.conversacion", "");
    // Reads the raw file and not the load command's answer, because the rule is about what reaches
    // the disk.
    const std::string archivo = leer(respaldos().parent_path() / "conversaciones" / "actual.json");
    for (const auto& d : prueba::SECRETOS_DICHOS) EXPECT_EQ(archivo.find(d.valor), std::string::npos) << d.valor;
    // Fragments, capitals and the joined spelling are looked for separately, so a value removed
    // just in part still fails.
    for (std::string_view pieza : {"gato azul", "azul c", "sombrero", "GATO", "gatoazul"})
        EXPECT_EQ(archivo.find(pieza), std::string::npos) << pieza << " en " << archivo;
    // The file holds escaped text, so each sentence is put in its JSON form before the search.
    // This guards against removing too much.
    for (std::string_view frase : prueba::FRASES_CORRIENTES)
        EXPECT_NE(archivo.find(prueba::como_en_json(frase)), std::string::npos) << frase;
    EXPECT_NE(archivo.find("Vale, lo apunto."), std::string::npos);
}

}  // namespace

}  // namespace unidad_agente_comandos_test
