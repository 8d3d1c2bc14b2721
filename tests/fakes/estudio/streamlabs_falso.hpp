#pragma once
// A fake Streamlabs Desktop on the pipe's stand-in (a local socket in the
// data folder): JSON-RPC 2.0, one object per line, with a real state (scenes,
// the scene on air, scene items, audio sources, stream and recording) that the
// methods change, so a read-back is a real check. It records every request
// and can stay silent, drop the id, send noise first, or close.
//
// It answers as Streamlabs does: errors as "<CODE_NAME> <detail>", a busy
// server answers with id null, an unknown audio source reads null, and
// toggleStreaming answers at once with a promise whose outcome comes later as
// an event (id null) while the status passes through starting/ending.

#include <QLocalServer>
#include <QObject>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLocalSocket;

namespace prueba {

struct EscenaFalsa {
    std::string id, nombre;
    std::vector<std::pair<std::string, bool>> items;  // sceneItemId, visible
};

class StreamlabsFalso : public QObject {
public:
    enum class Humor { Bien, Silencio, SinId, ConRuido, Cerrar, NoCambiaEscena };
    // What toggleStreaming does: go through, fail (rejected promise), hold
    // the stop behind the "are you sure" dialog (no change, no outcome yet),
    // or fulfil with nothing changed (the dialog answered "no").
    enum class Promesa { Cumple, Rechaza, Confirmacion, Cancela };
    StreamlabsFalso();  // listens at plataforma::ruta_tuberia("slobs")
    ~StreamlabsFalso() override;

    std::vector<EscenaFalsa> escenas{{"e1", "Juego", {{"i1", true}}}, {"e2", "Charla", {}}};
    std::string al_aire = "e1";
    std::map<std::string, nlohmann::json> fuentes_audio{{"a1", {{"muted", true}, {"fader", {{"deflection", 1}}}}}};
    std::string emision = "offline", grabacion = "offline";
    nlohmann::json respuesta_generica = nullptr;  // what an unknown method answers
    Humor humor = Humor::Bien;
    Promesa promesa = Promesa::Cumple;
    // The message of a rejected promise, as the peer writes it (a text, or
    // null or a number from a spoiled one).
    nlohmann::json motivo_rechazo = "No se pudo conectar con el servidor de emisión";
    // The next this many requests get the busy error (a collection loading, a
    // source being dragged).
    int ocupado = 0;
    // getModel reads a change in progress (starting, ending, stopping) this
    // many times before it settles.
    int lecturas_transicion = 2;
    // Answers one method with a scripted reply object (whole line, id filled in).
    std::map<std::string, nlohmann::json> guion;

    const std::vector<nlohmann::json>& pedidos() const { return pedidos_; }
    // Writes raw bytes to the newest connection (a late reply, a broken line).
    void mandar(const std::string& bytes);
    std::vector<std::string> metodos() const;

private:
    void atender(QLocalSocket* s);
    nlohmann::json responder(const nlohmann::json& pedido);
    QLocalServer servidor_;
    QLocalSocket* ultima_ = nullptr;
    std::vector<nlohmann::json> pedidos_;
    std::vector<std::string> antes_de_la_proxima_;  // lines (events) sent before the next reply
    struct Transicion {
        std::string* estado;
        std::string final;
        int lecturas;
    };
    std::vector<Transicion> transiciones_;
    int promesas_ = 0;
};

}  // namespace prueba
