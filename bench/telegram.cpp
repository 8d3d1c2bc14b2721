// One Telegram message in to its answer out, on loopback: the fake Bot API
// holds the bot's long poll, a message is pushed, and the time runs until the
// fake has the answer's sendMessage. The conversation answers at once (the
// help text of the rule-based conversation), so what is measured is the bot's
// own share: the poll's answer read, the update taken on (its offset kept on
// disk), the sender checked and the answer sent. Prints the median of 200
// messages against the aim of 5 ms (no floor: the fake's own exchange is
// part of what is timed); exits 1 above it.
//
// Then a hostile flood: one poll brings 10,000 updates from as many strangers
// and the owner's message last; the time runs from that answer to the
// owner's reply (aim: 1 s; the strangers get twenty answers and one event).
//
//   build-bench/bench/bench_telegram

#include <cstdio>
#include <filesystem>

#include "agente/plan/estado.hpp"
#include "fakes/telegram/bot_falso.hpp"
#include "lib/panico.hpp"
#include "obs/ajustes_telegram.hpp"
#include "obs/estado.hpp"
#include "soporte/medida.hpp"
#include "soporte/tarea.hpp"
#include "telegram/bot.hpp"

using namespace std::chrono_literals;

int main() {
    prueba::asegurar_aplicacion();
    const std::string token = "123456:ABC-DEF1234ghIkl-zyx57W2v1u123ew11";
    const auto carpeta = std::filesystem::temp_directory_path() / "david-bench-telegram";
    std::filesystem::remove_all(carpeta);
    std::filesystem::create_directories(carpeta);

    prueba::BotFalso falso(token, 1000ms);
    telegram::Bot bot = telegram::bot_real(std::make_shared<telegram::EstadoTelegram>(),
                                           std::make_shared<obs::EstadoObs>(), std::make_shared<agente::EstadoAgente>());
    bot.ajustes = carpeta / "telegram.json";
    bot.ruta_offset = carpeta / "telegram-offset";
    bot.base = falso.base();
    // One message at a time here, each poll answered at once: the floor
    // between polls would only stretch the run, not the measure.
    bot.piso = 1ms;
    bot.avisar = [](const telegram::EventoTelegram&) {};
    bot.charla.ia = [] { return std::optional<agente::proveedor::Proveedor>(); };
    if (!obs::escribir_ajustes_telegram(bot.ajustes, {token, "mi_bot", 111, true}).ok()) return 1;
    if (!prueba::correr(telegram::arrancar_bot(bot)).ok()) return 1;

    std::vector<double> muestras;
    for (int i = 0; i < 220; ++i) {
        prueba::hasta([&] { return falso.sondeos_en_espera() == 1; });
        const std::size_t antes = falso.enviados().size();
        const auto t = prueba::RelojMedida::now();
        falso.empujar(111, "/ayuda");
        prueba::hasta([&] { return falso.enviados().size() > antes; });
        if (i >= 20) muestras.push_back(prueba::ms_desde(t));
    }
    const double m = prueba::mediana(muestras);
    const bool cumple_mensaje = prueba::veredicto_limite("telegram mensaje dentro → respuesta fuera", m, -1, "", 5.0);

    std::int64_t id = 2'000'000;
    nlohmann::json lista = nlohmann::json::array();
    for (std::int64_t chat = 500000; chat < 510000; ++chat) {
        ++id;
        lista.push_back({{"update_id", id},
                         {"message", {{"message_id", id}, {"from", {{"id", chat}}}, {"chat", {{"id", chat}, {"type", "private"}}},
                                      {"date", 1718000000}, {"text", "hola"}}}});
    }
    ++id;
    lista.push_back({{"update_id", id},
                     {"message", {{"message_id", id}, {"from", {{"id", 111}}}, {"chat", {{"id", 111}, {"type", "private"}}},
                                  {"date", 1718000000}, {"text", "/ayuda"}}}});
    const std::string cuerpo = prueba::ok_bot(lista);
    prueba::hasta([&] { return falso.sondeos_en_espera() == 1; });
    const std::size_t antes = falso.enviados().size();
    falso.saltar_a(2'000'000);
    falso.contestar("getUpdates", cuerpo);
    const auto t = prueba::RelojMedida::now();
    falso.empujar(111, "/ayuda");
    falso.saltar_a(id + 1);
    auto al_dueno = [&] {
        std::size_t n = 0;
        for (std::size_t i = antes; i < falso.enviados().size(); ++i) n += falso.enviados()[i].chat == 111;
        return n;
    };
    // The held poll gets an owner's message (id 2,000,000); the next poll,
    // the flood after it. The fake's numbering then jumps past the flood, so
    // the offset that confirms it is no offset "in the future" for the fake.
    prueba::hasta([&] { return al_dueno() == 2; });
    const double f = prueba::ms_desde(t);
    std::printf("telegram: %zu respuestas a extraños\n", falso.enviados().size() - antes - 2);
    const bool cumple =
        prueba::veredicto_limite("telegram 10.000 extraños en un sondeo → respuesta al dueño", f, -1, "", 1000.0) &&
        cumple_mensaje;
    auto p = bot.estado->tarea.sacar();
    if (p) {
        obs::parar_tarea(*p);
        prueba::hasta([&] { return !p->tarea_viva(); });
    }
    std::filesystem::remove_all(carpeta);
    return cumple ? 0 : 1;
}
