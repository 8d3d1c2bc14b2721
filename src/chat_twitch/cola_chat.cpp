/*
 * Backs the chat queue with one state block that both ends share through a shared_ptr: a bounded
 * deque, a count of senders and a closed flag. Messages go in at the back and out at the front.
 * Each end acts on the state when it goes away: a sender lowers the count, and the receiver sets
 * the flag. There is no lock, so both ends must run on the same thread.
 */
#include "chat_twitch/cola_chat.hpp"

#include <deque>

namespace chat_twitch {

namespace detalle {
struct EstadoColaChat {
    std::size_t capacidad = CAPACIDAD_COLA_CHAT;
    std::deque<MensajeChat> mensajes;
    int emisores = 0;
    bool cerrada = false;
};
}  // namespace detalle

EmisorChat::EmisorChat(std::shared_ptr<detalle::EstadoColaChat> cola) : cola_(std::move(cola)) {
    if (cola_) ++cola_->emisores;
}

EmisorChat& EmisorChat::operator=(EmisorChat&& otro) noexcept {
    if (this != &otro) {
        soltar();
        // The moved pointer brings its sender count along, so only the old queue's count changes,
        // in soltar().
        cola_ = std::move(otro.cola_);
    }
    return *this;
}

EmisorChat::~EmisorChat() { soltar(); }

void EmisorChat::soltar() {
    if (!cola_) return;
    --cola_->emisores;
    cola_.reset();
}

bool EmisorChat::ofrecer(MensajeChat mensaje) {
    if (!cola_ || cola_->cerrada || cola_->mensajes.size() >= cola_->capacidad) return false;
    cola_->mensajes.push_back(std::move(mensaje));
    return true;
}

bool EmisorChat::cerrada() const { return !cola_ || cola_->cerrada; }

ReceptorChat::ReceptorChat(std::shared_ptr<detalle::EstadoColaChat> cola) : cola_(std::move(cola)) {}

ReceptorChat& ReceptorChat::operator=(ReceptorChat&& otro) noexcept {
    if (this != &otro) {
        cerrar();
        cola_ = std::move(otro.cola_);
    }
    return *this;
}

ReceptorChat::~ReceptorChat() { cerrar(); }

void ReceptorChat::cerrar() {
    if (!cola_) return;
    // The flag outlives this end, so a sender still holding the state sees it; queued messages are
    // discarded.
    cola_->cerrada = true;
    cola_->mensajes.clear();
    cola_.reset();
}

std::optional<MensajeChat> ReceptorChat::tomar() {
    if (!cola_ || cola_->mensajes.empty()) return std::nullopt;
    MensajeChat m = std::move(cola_->mensajes.front());
    cola_->mensajes.pop_front();
    return m;
}

bool ReceptorChat::acabada() const { return !cola_ || (cola_->emisores == 0 && cola_->mensajes.empty()); }

std::size_t ReceptorChat::pendientes() const { return cola_ ? cola_->mensajes.size() : 0; }

ColaChat nueva_cola_chat(std::size_t capacidad) {
    auto estado = std::make_shared<detalle::EstadoColaChat>();
    estado->capacidad = capacidad;
    return ColaChat{EmisorChat(estado), ReceptorChat(estado)};
}

}  // namespace chat_twitch
