#pragma once
// A fake Streamlabs Desktop on the pipe's stand-in (a local socket in the
// data folder): JSON-RPC 2.0, one object per line, with a real state (scenes,
// the scene on air, scene items, audio sources, stream and recording) that the
// methods change, so a read-back is a real check. It records every request
// and can stay silent, drop the id, send noise first, or close.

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
    StreamlabsFalso();  // listens at plataforma::ruta_tuberia("slobs")
    ~StreamlabsFalso() override;

    std::vector<EscenaFalsa> escenas{{"e1", "Juego", {{"i1", true}}}, {"e2", "Charla", {}}};
    std::string al_aire = "e1";
    std::map<std::string, nlohmann::json> fuentes_audio{{"a1", {{"muted", true}, {"fader", {{"deflection", 1}}}}}};
    std::string emision = "offline", grabacion = "offline";
    nlohmann::json respuesta_generica = nullptr;  // what an unknown method answers
    Humor humor = Humor::Bien;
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
};

}  // namespace prueba
