#pragma once
// A fake Stream Deck application: the WebSocket server on loopback that the
// real application is, driving the plugin's own script under Node as the
// application does (arguments, registration, willAppear, keyDown/keyUp,
// global settings on request). Commands that the plugin sends are recorded
// per key; an unknown event, a command for an unknown key, or anything before
// the registration fails the test. A two-state action without
// DisableAutomaticStates has its state flipped on press, as the application does.
//
// It also serves a key's settings page (the property inspector) as the
// application does: it names the page (the manifest's PropertyInspectorPath)
// and the five texts it calls the page's connectElgatoStreamDeckSocket with;
// the page connects to the same server, registers with its uuid (the key's
// context), and its setSettings / setGlobalSettings are kept and relayed to
// the plugin as didReceiveSettings / didReceiveGlobalSettings. A web view that
// shows the page belongs to the test (tests/escritorio).

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>

class QProcess;
class QWebSocket;
class QWebSocketServer;

namespace prueba {

class AppStreamDeckFalsa {
public:
    struct Tecla {
        std::string accion;    // the manifest's action UUID
        std::string contexto;  // the key instance's id
        nlohmann::json ajustes = nlohmann::json::object();
        int estado = 0;
    };

    // `carpeta`: the installed .sdPlugin folder; `entorno`: extra variables
    // for the plugin's process.
    AppStreamDeckFalsa(std::filesystem::path carpeta, std::map<std::string, std::string> entorno);
    ~AppStreamDeckFalsa();

    // Starts the plugin, waits for its registration and shows the keys.
    void arrancar(std::vector<Tecla> teclas);
    void ajustes_globales(nlohmann::json ajustes) { globales_ = std::move(ajustes); }
    // keyDown then keyUp on one key.
    void pulsar(const std::string& contexto);
    // Waits until the plugin sent `evento` for `contexto` `veces` times in all.
    void esperar(const std::string& contexto, const std::string& evento, std::size_t veces = 1);
    // Waits until the plugin answered the `n`-th press of `contexto` (showOk or
    // showAlert) and gives that answer, so a key that fails is told at once
    // rather than waited for as if it had not answered.
    std::string respuesta(const std::string& contexto, std::size_t n = 1);
    std::size_t cuantos(const std::string& contexto, const std::string& evento) const;
    const std::vector<nlohmann::json>& de(const std::string& contexto) { return por_tecla_[contexto]; }
    std::vector<std::string> registro() const { return registro_; }  // logMessage texts
    // Waits for the `n`-th logMessage and gives it.
    std::string linea_registro(std::size_t n);
    int estado(const std::string& contexto) const;

    // The settings page of a key: its file, and the five arguments of
    // connectElgatoStreamDeckSocket (port, the page's uuid, the registration
    // event, the application's info, the key's info), all texts. Asking for
    // them is selecting the key: only that page may register.
    std::filesystem::path pagina_inspector(const std::string& contexto) const;
    std::vector<std::string> argumentos_inspector(const std::string& contexto);
    bool inspector_registrado() const { return inspector_registrado_; }
    const nlohmann::json& globales() const { return globales_; }
    nlohmann::json ajustes_de(const std::string& contexto) const;
    // What the page sent, in order (registration included).
    const std::vector<nlohmann::json>& del_inspector() const { return del_inspector_; }

private:
    void al_mensaje(QWebSocket* de, const QString& texto);
    void al_mensaje_inspector(nlohmann::json m);
    void enviar(const nlohmann::json& j);
    void enviar_a(QWebSocket* s, const nlohmann::json& j);
    nlohmann::json carga(const Tecla& t) const;
    nlohmann::json info() const;
    Tecla* tecla(const std::string& contexto);

    std::filesystem::path carpeta_;
    std::map<std::string, std::string> entorno_;
    std::unique_ptr<QWebSocketServer> servidor_;
    QWebSocket* plugin_ = nullptr;
    QWebSocket* inspector_ = nullptr;
    std::string contexto_inspector_;  // the key whose page was opened
    bool inspector_registrado_ = false;
    std::vector<nlohmann::json> del_inspector_;
    std::unique_ptr<QProcess> proceso_;
    std::string uuid_ = "PLUGIN-UUID-PRUEBA";
    bool registrado_ = false;
    nlohmann::json globales_ = nlohmann::json::object();
    nlohmann::json manifiesto_;
    std::vector<Tecla> teclas_;
    std::map<std::string, std::vector<nlohmann::json>> por_tecla_;
    std::vector<std::string> registro_;
};

}  // namespace prueba
