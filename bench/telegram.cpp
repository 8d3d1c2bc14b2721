// One Telegram message in to its answer out, on loopback: the fake Bot API
// holds the bot's long poll, a message is pushed, and the time runs until the
// fake has the answer's sendMessage. The conversation answers at once (the
// help text of the rule-based conversation), so what is measured is the bot's
// own share: the poll's answer read, the update taken on (its offset kept on
// disk), the sender checked and the answer sent. Prints the median of 200
// messages against the aim of 5 ms (no floor: the fake's own exchange is
// part of what is timed); exits 1 above it.
//
//   build/bench/bench_telegram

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
    const bool cumple = prueba::veredicto_limite("telegram mensaje dentro → respuesta fuera", m, -1, "", 5.0);
    auto p = bot.estado->tarea.sacar();
    if (p) {
        obs::parar_tarea(*p);
        prueba::hasta([&] { return !p->tarea_viva(); });
    }
    std::filesystem::remove_all(carpeta);
    return cumple ? 0 : 1;
}
