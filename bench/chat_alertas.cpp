// The chat side of the alerts, on one core.
//
// 1. Decoding: a realistic mix of Twitch chat lines (tagged chat messages,
//    cheers, subscriptions, gifts, raids, numerics, PINGs), each read for a
//    chat message and for an alert. Prints lines per second against the floor
//    of 200,000.
// 2. A burst of 1,000 chat alerts offered to the 64-place alerts queue while a
//    loop takes them one by one and shows each on a fake OBS: below the
//    queue's size nothing is lost, above it the producer drops what does not
//    fit (it never waits). Prints how many were shown and dropped.
//
//   build-bench/bench/bench_chat_alertas

#include <cstdio>
#include <string>
#include <vector>

#include "chat_twitch/decodificar.hpp"
#include "fakes/obs_falso.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "obs/estado.hpp"
#include "obs/mod/alertas.hpp"
#include "soporte/medida.hpp"
#include "soporte/tarea.hpp"

namespace {

const std::vector<std::string> LINEAS = {
    "@badge-info=;badges=broadcaster/1;color=#008000;display-name=Ronni;emotes=25:0-4;first-msg=0;flags=;id=b34ccfc7-"
    "4977-403a-8a94-33c6bac34fb8;mod=0;returning-chatter=0;room-id=12345678;subscriber=0;tmi-sent-ts=1507246572675;"
    "turbo=0;user-id=12345678;user-type= :ronni!ronni@ronni.tmi.twitch.tv PRIVMSG #ronni :Kappa qué buen stream :)",
    "@badge-info=;badges=staff/1,bits/1000;bits=100;color=;display-name=ronni;emotes=;id=b34ccfc7-4977-403a-8a94-"
    "33c6bac34fb9;mod=0;room-id=12345678;subscriber=0;tmi-sent-ts=1507246572675;turbo=1;user-id=12345678;user-type="
    "staff :ronni!ronni@ronni.tmi.twitch.tv PRIVMSG #ronni :cheer100",
    "@badge-info=;badges=staff/1,broadcaster/1,turbo/1;color=#008000;display-name=ronni;emotes=;id=db25007f-7a18-43eb"
    "-9379-80131e44d633;login=ronni;mod=0;msg-id=resub;msg-param-cumulative-months=6;msg-param-streak-months=2;msg-"
    "param-should-share-streak=1;msg-param-sub-plan=Prime;msg-param-sub-plan-name=Prime;room-id=12345678;subscriber="
    "1;system-msg=ronni\\shas\\ssubscribed\\sfor\\s6\\smonths!;tmi-sent-ts=1507246572675;turbo=1;user-id=87654321;"
    "user-type=staff :tmi.twitch.tv USERNOTICE #dallas :Great stream -- keep it up!",
    "@display-name=Equipo;login=equipo;msg-id=raid;msg-param-displayName=Equipo;msg-param-login=equipo;msg-param-"
    "viewerCount=42;room-id=1;system-msg=42\\sraiders\\sfrom\\sEquipo :tmi.twitch.tv USERNOTICE #ana",
    "@display-name=Ana;login=ana;msg-id=submysterygift;msg-param-mass-gift-count=5;msg-param-sender-count=50;msg-"
    "param-sub-plan=1000;room-id=1 :tmi.twitch.tv USERNOTICE #ana",
    "@display-name=Ana;login=ana;msg-id=subgift;msg-param-community-gift-id=123;msg-param-recipient-display-name="
    "Luz;room-id=1 :tmi.twitch.tv USERNOTICE #ana",
    ":tmi.twitch.tv 001 justinfan12345 :Welcome, GLHF!",
    "PING :tmi.twitch.tv",
    "@emote-only=0;followers-only=-1;r9k=0;room-id=12345678;slow=0;subs-only=0 :tmi.twitch.tv ROOMSTATE #ana",
    "@display-name=viewer;id=1;room-id=1 :viewer!viewer@viewer.tmi.twitch.tv PRIVMSG #ana :hola",
};

bool decodificacion() {
    constexpr std::size_t N = 1'000'000;
    std::size_t alertas = 0, mensajes = 0;
    const auto t0 = prueba::RelojMedida::now();
    for (std::size_t i = 0; i < N; ++i) {
        const auto& l = LINEAS[i % LINEAS.size()];
        if (chat_twitch::leer_privmsg(l)) ++mensajes;
        if (chat_twitch::alerta_de_linea(l)) ++alertas;
    }
    const double ms = prueba::ms_desde(t0);
    const double por_segundo = N / (ms / 1000.0);
    std::printf("decodificación: %zu líneas en %s ms; %zu mensajes, %zu alertas\n", N, prueba::num(ms, 1).c_str(), mensajes,
                alertas);
    return prueba::veredicto_limite("decodificación del chat", por_segundo, -1, "", 200000.0, "líneas/s", true);
}

bool rafaga(std::size_t cuantas) {
    prueba::ObsFalso obs;
    obs.responder("CallVendorRequest", nlohmann::json::object());
    std::size_t mostradas = 0;
    lib::fijar_receptor_eventos([&](std::string nombre, nlohmann::json carga) {
        if (nombre == "david://alerta" && carga.value("tipo", "") == "alerta") ++mostradas;
    });
    auto estado_obs = std::make_shared<obs::EstadoObs>();
    auto estado = std::make_shared<obs::mod::EstadoAlertas>();
    std::optional<obs::alertas::EmisorAlertas> emisor;
    estado->lanzar_chat = [&](std::string, obs::alertas::EmisorAlertas e) { emisor.emplace(std::move(e)); };
    prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string url) -> QCoro::Task<void> {
        auto a = co_await e->ultima_conexion->tomar();
        *a = obs::UltimaConexion{url, std::nullopt};
    }(estado_obs, obs.url()));
    auto r = prueba::correr(obs::mod::encender(estado_obs, estado, "ana"));
    if (!r) {
        std::printf("no arrancó: %s\n", r.error().c_str());
        return false;
    }
    // The whole burst arrives within one turn of the event loop, as a frame
    // full of notices would.
    std::size_t aceptadas = 0;
    for (std::size_t i = 0; i < cuantas; ++i)
        aceptadas += emisor->ofrecer({obs::alertas::TipoAlerta::Bits, "v" + std::to_string(i), "5 bits"});
    const auto t0 = prueba::RelojMedida::now();
    prueba::hasta([&] { return mostradas == aceptadas; }, std::chrono::seconds(60));
    const double ms = prueba::ms_desde(t0);
    std::printf("ráfaga de %zu: %zu en la cola y enseñadas en OBS (%.1f ms), %zu tiradas por la cola llena; "
                "esperado: %zu en cola\n",
                cuantas, mostradas, ms, cuantas - aceptadas, std::min<std::size_t>(cuantas, 64));
    prueba::correr(obs::mod::apagar(estado));
    prueba::vaciar_eventos();
    lib::fijar_receptor_eventos({});
    // Up to the queue's size nothing is lost; beyond it at most one more
    // than the queue holds (the one the loop has taken) gets through.
    const std::size_t esperadas = std::min<std::size_t>(cuantas, 64);
    const double perdidas = mostradas >= esperadas ? 0.0 : static_cast<double>(esperadas - mostradas);
    return prueba::veredicto_limite("ráfaga de " + std::to_string(cuantas) + ": alertas perdidas bajo la capacidad",
                                    perdidas, -1, "", 0.0, "alertas");
}

}  // namespace

int main() {
    prueba::asegurar_aplicacion();
    bool cumple = decodificacion();
    cumple = rafaga(60) && cumple;
    cumple = rafaga(1000) && cumple;
    return cumple ? 0 : 1;
}
