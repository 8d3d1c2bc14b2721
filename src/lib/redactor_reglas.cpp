/*
 * Answers three separate questions about a single word: which role bits a rule table gives it,
 * whether it is written laughter, and whether it belongs to a fixed list of common words. Role
 * lookups go through a hash index built from the table on the first call and only read afterwards;
 * the common-word set is built the same way. The three functions don't call one another and keep
 * no state between calls beyond those tables. All comparisons are byte for byte, so case and
 * accents must be folded before calling wherever the lists hold folded words.
 */
#include "lib/redactor_reglas.hpp"

#include <algorithm>
#include <vector>
#include <unordered_set>

namespace lib::redaccion {

namespace {

// The table's words in an open table a quarter full: a word is found with
// one pass over its bytes and, nearly always, one probe.
class Indice {
public:
    // The slots and the mask must be in place before the first insertion, because hueco() uses
    // both.
    Indice() {
        // The size is a power of two so that a mask can replace the modulo: 100 rules need 400
        // slots, which rounds up to 512 with mask 511.
        std::size_t n = 1;
        while (n < 4 * std::size(REGLAS)) n <<= 1;
        huecos_.resize(n);
        mascara_ = n - 1;
        for (const Regla& r : REGLAS) {
            // An empty word marks a free slot, so it can't be stored as a key.
            if (r.palabra.empty()) continue;
            Hueco& h = hueco(r.palabra);
            h.palabra = r.palabra;
            // A word listed in several rules shares one slot and gathers the bits of them all.
            h.papeles |= r.papeles;
        }
    }
    // Returns 0 for a word that isn't in the table. The loop has no bound of its own: it ends
    // because free slots always remain.
    std::uint32_t papeles(std::string_view palabra) const {
        for (std::size_t i = mezcla(palabra) & mascara_;; i = (i + 1) & mascara_) {
            const Hueco& h = huecos_[i];
            if (h.palabra.empty()) return 0;
            if (h.palabra == palabra) return h.papeles;
        }
    }

private:
    struct Hueco {
        std::string_view palabra;  // empty: free
        std::uint32_t papeles = 0;
    };
    // FNV-1a, its high bits folded into the low ones the table uses.
    static std::size_t mezcla(std::string_view palabra) {
        std::uint64_t h = 0xCBF29CE484222325u;
        // Without the cast, bytes of accented letters could sign-extend where char is signed and
        // give another hash. The multiplication is meant to wrap.
        for (char c : palabra) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
    // Gives the slot already holding the word, or the free one where it belongs; the caller fills
    // it in. Words are never removed, so a free slot reliably ends a search.
    Hueco& hueco(std::string_view palabra) {
        std::size_t i = mezcla(palabra) & mascara_;
        while (!huecos_[i].palabra.empty() && huecos_[i].palabra != palabra) i = (i + 1) & mascara_;
        return huecos_[i];
    }
    std::vector<Hueco> huecos_;
    std::size_t mascara_ = 0;
};

}  // namespace

std::uint32_t papeles(std::string_view palabra) {
    static const Indice indice;
    // The limit counts bytes, not letters. A rule whose word is longer than 16 bytes would be
    // indexed but never found through here.
    if (palabra.empty() || palabra.size() > 16) return 0;
    return indice.papeles(palabra);
}

namespace {

// Folded as the piece search folds: lowercase, accents off.
constexpr std::string_view CORRIENTES[] = {
    // OBS and streaming.
    "stream", "streams", "streaming", "streamer", "streamers", "streamlabs", "streamdeck", "streamelements",
    "directo", "directos", "camara", "camaras", "twitch", "youtube", "kick", "tiktok", "facebook", "discord",
    "escena", "escenas", "fuente", "fuentes", "filtro", "filtros", "audio", "audios", "video", "videos", "micro",
    "micros", "microfono", "microfonos", "webcam", "pantalla", "pantallas", "captura", "capturas", "ventana",
    "ventanas", "navegador", "imagen", "imagenes", "texto", "textos", "color", "colores", "sonido", "sonidos",
    "volumen", "escritorio", "musica", "canal", "canales", "chat", "chats", "alerta", "alertas", "overlay",
    "overlays", "emision", "transmision", "grabacion", "grabaciones", "grabar", "replay", "buffer", "bitrate",
    "perfil", "perfiles", "coleccion", "transicion", "transiciones", "estudio", "vista", "previa", "mezclador",
    "ganancia", "compresor", "ruido", "puerta", "croma", "chroma", "recorte", "mascara", "escala", "lienzo",
    "resolucion", "fotogramas", "codificador", "servidor", "servicio", "plugin", "plugins", "atajo", "atajos",
    "tecla", "teclas", "boton", "botones", "juego", "juegos", "gaming", "gamer", "charla", "pausa", "descanso",
    "inicio", "intro", "outro", "final", "espera", "logo", "marco", "fondo", "seguidores", "seguidor", "suscriptores",
    "donacion", "donaciones", "raid", "clip", "clips", "emote", "emotes", "bits", "moderador", "obs", "team",
    "dream", "live", "online", "offline", "scene", "scenes", "source", "sources", "camera", "screen", "music",
    "switch", "witch", "glitch",
    // Everyday words that share letters with passwords people choose.
    "cama", "amar", "amarillo", "para", "azul", "rojo",
    "verde", "negro", "blanco", "casa", "hola", "adios", "gracias", "mama", "papa", "amigo", "amigos", "amiga",
    "amigas", "equipo", "partida", "partidas", "ronda", "rondas", "sala", "salas", "mesa", "silla", "luna", "sol",
    "estrella", "estrellas", "fuego", "agua", "tierra", "aire", "dragon", "dragones", "tigre", "leon", "lobo",
    "ahora", "antes", "despues", "luego", "siempre", "nunca", "mucho", "poco", "bien", "mal", "todo", "nada",
    "empieza", "empezar", "empezamos", "termina", "terminar", "cambia", "cambiar", "sube", "subir", "baja",
    "bajar", "pon", "poner", "quita", "quitar", "mueve", "mover", "muestra", "mostrar", "oculta", "ocultar",
    "silencia", "silenciar", "activa", "activar", "arriba", "abajo", "izquierda", "derecha", "centro", "esquina",
    "grande", "pequeno", "pequena", "mas", "menos", "tiempo", "hora", "horas", "minuto", "minutos", "segundo",
    "segundos", "noche", "dia", "dias", "tarde", "manana", "semana", "hoy", "ayer", "nombre", "numero", "letra",
    "letras", "palabra", "palabras", "mensaje", "mensajes", "contra", "versus", "torneo", "premio", "sorteo",
    "invitado", "invitados", "jugador", "jugadores", "mando", "teclado", "raton", "cascos", "auriculares",
    "altavoz", "altavoces", "streamear", "stremear", "emitir", "emitiendo", "retransmitir", "retransmision",
    "conecta", "conectar", "conectado", "conectada", "desconecta", "conexion", "responde", "funciona", "falla",
    "guardar", "guarda", "abrir", "cerrar", "entrar", "probar", "prueba", "clave", "claves", "contrasena",
    "contrasenas", "password", "passwords", "token", "tokens", "secreto", "secretos", "codigo", "codigos",
};

}  // namespace

// Accepts a listed form as it stands, or else a run of two-byte laughter syllables, which may be
// mixed.
bool risa(std::string_view plano) {
    if (std::find(std::begin(RISAS), std::end(RISAS), plano) != std::end(RISAS)) return true;
    // Below four bytes there is at most one full syllable, too little to tell laughter from a
    // short word, so only the exact list counts.
    if (plano.size() < 4) return false;
    for (std::size_t i = 0; i < plano.size(); i += 2) {
        const std::string_view trozo = plano.substr(i, 2);
        // An odd length leaves one last byte, which passes if some syllable starts with it: with
        // "ja" listed, "jajaj" splits into "ja", "ja", "j" and is accepted. Syllables must not be
        // empty, since front() is read.
        const bool silaba = std::any_of(std::begin(SILABAS_DE_RISA), std::end(SILABAS_DE_RISA), [&](std::string_view s) {
            return trozo.size() == 2 ? s == trozo : s.front() == trozo.front();
        });
        if (!silaba) return false;
    }
    return true;
}

// Matches whole words only: "camara" is found, but "Camara" and "cámara" are not. The set's views
// point at string literals, so they stay valid for the whole run.
bool palabra_corriente(std::string_view plegada) {
    static const std::unordered_set<std::string_view> corrientes(std::begin(CORRIENTES), std::end(CORRIENTES));
    return corrientes.contains(plegada);
}

}  // namespace lib::redaccion
