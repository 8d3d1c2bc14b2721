// A redacted text redacted again comes back as it was, on every path: the
// hidden mark, the names left standing and the words kept around a value
// must never make a second reading find a secret the first did not. Texts
// built at random from the words the rules know (every row of the rule
// table and of the vocabulary), held values, shapes of keys, addresses,
// signs of several scripts and the mark itself.

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/redactor_reglas.hpp"

namespace unidad_lib_redactor_idempotente_test {

namespace {

const std::vector<std::string> HELD = {"escena1", "Gato.Azul-2024", "gato azul con sombrero", "live_998877665_QwErTyUiOpAsDfGh"};

const std::vector<std::string> OTRAS = {
    "[oculto]",  "[oculto]:", "«[oculto]»", "escena",   "cámara",     "Juego",  "pon",       "gato",
    "Gato77",    "hunter3x",  "Tigre-5544", "F9",       "#FF00AA",    "1080p",  "azul",      "Contraseña:",
    "CLAVE",     "clave:",    "pin=",       "token=x",  "\"password\":", "sk-ant-api03-AbCdEfGhIjKlMnOpQr",
    "ghp_0123456789abcdefghijABCDEFGHIJ",   "123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw_",
    "rtmp://a.rtmp.youtube.com/live2/abcd-1234-efgh-5678", "ws://ana:Murcielago5511@127.0.0.1:4455",
    "https://x.com/overlay?token=abc123&tema=oscuro",      "q8w2-4kd9-zm1p-7xv3-bn5t",
    "srt://h:9000?streamid=#!::r=live/k3y,m=publish&latency=200",
};
const std::vector<std::string> SIGNOS = {":", "=", ",", ".", "¿", "?", "¡", "!", "«", "»", "“", "”", "→", "—", "、", "。", "(", ")", "\"", "'"};

class Azar {
public:
    explicit Azar(std::uint64_t semilla) : semilla_(semilla) {}
    std::size_t operator()(std::size_t n) {
        semilla_ = semilla_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(semilla_ >> 33) % n;
    }

private:
    std::uint64_t semilla_;
};

// The texts come from a fixed seed, so a failure is the same on every run;
// DAVID_SEMILLA_IDEMPOTENTE picks another one to look further.
std::uint64_t semilla() {
    const char* s = std::getenv("DAVID_SEMILLA_IDEMPOTENTE");
    return s != nullptr && *s != '\0' ? std::strtoull(s, nullptr, 10) : 20261217;
}

std::string palabra(Azar& azar) {
    namespace r = lib::redaccion;
    switch (azar(8)) {
        case 0:
        case 1:
        case 2: {
            std::string p(r::REGLAS[azar(std::size(r::REGLAS))].palabra);
            if (azar(4) == 0 && !p.empty() && p[0] >= 'a' && p[0] <= 'z') p[0] = static_cast<char>(p[0] - 'a' + 'A');
            return p;
        }
        case 3: {
            const r::Vocablo& v = r::VOCABULARIO[azar(std::size(r::VOCABULARIO))];
            return v.sigue.starts_with("<") ? std::string(v.sigue.substr(1)) + " " + std::string(v.blanda)
                                            : std::string(v.blanda) + " " + std::string(v.sigue);
        }
        case 4: return HELD[azar(HELD.size())];
        case 5: return SIGNOS[azar(SIGNOS.size())];
        default: return OTRAS[azar(OTRAS.size())];
    }
}

std::string texto_al_azar(Azar& azar) {
    std::string t;
    for (std::size_t n = 1 + azar(16), i = 0; i < n; ++i) {
        std::string p = palabra(azar);
        // Sometimes a sign joined to the word, as people type «clave:x» or «¿token?».
        if (azar(5) == 0) p += SIGNOS[azar(SIGNOS.size())];
        if (azar(7) == 0) p = SIGNOS[azar(SIGNOS.size())] + p;
        t += p;
        if (i + 1 < n) t += azar(9) == 0 ? "\n" : azar(12) == 0 ? "" : " ";
    }
    return t;
}

}  // namespace

TEST(RedactorIdempotente, UnaSegundaRedaccionNoCambiaNada) {
    Azar azar(semilla());
    lib::olvidar_secretos();
    for (std::size_t i = 0; i < HELD.size(); ++i) lib::fijar_secreto("prueba.idempotente." + std::to_string(i), HELD[i]);
    const std::vector<std::string> conocidos = lib::secretos_conocidos();
    for (int caso = 0; caso < 1500; ++caso) {
        const std::string a = texto_al_azar(azar), b = texto_al_azar(azar);

        const std::string r = lib::redactar(b, conocidos);
        ASSERT_EQ(lib::redactar(r, conocidos), r) << b;
        const std::string tras = lib::redactar(b, conocidos, a);
        ASSERT_EQ(lib::redactar(tras, conocidos, a), tras) << a << "\n--\n" << b;
        const std::vector<std::string> modelo = lib::redactar_conversacion({a, b}, conocidos);
        ASSERT_EQ(lib::redactar_conversacion(modelo, conocidos), modelo) << a << "\n--\n" << b;
        const std::string propio = lib::redactar_propio(b, conocidos);
        ASSERT_EQ(lib::redactar_propio(propio, conocidos), propio) << b;
        const std::string solo = lib::sin_secretos_conocidos(b, conocidos);
        ASSERT_EQ(lib::sin_secretos_conocidos(solo, conocidos), solo) << b;
        const std::string inicio = lib::redactar_inicio(b, 4000, a);
        ASSERT_EQ(lib::redactar_inicio(inicio, 4000, a), inicio) << b;
        // A start cut inside the text, a held secret's start at the cut included.
        const std::string cortado = lib::redactar_inicio(b, 4, a);
        ASSERT_EQ(lib::redactar(cortado, conocidos, a), cortado) << a << "\n--\n" << b;

        // The error log, a line after another, as it is written and as its lines are written again.
        auto registro = [&](const std::string& x, const std::string& y) {
            lib::olvidar_secretos();
            for (std::size_t i = 0; i < HELD.size(); ++i) lib::fijar_secreto("prueba.idempotente." + std::to_string(i), HELD[i]);
            std::string rx = lib::redactar_linea_de_registro(x, 4000);
            return std::pair{std::move(rx), lib::redactar_linea_de_registro(y, 4000)};
        };
        const auto [ra, rb] = registro(a, b);
        const auto [rra, rrb] = registro(ra, rb);
        ASSERT_EQ(rra, ra) << a;
        ASSERT_EQ(rrb, rb) << a << "\n--\n" << b;
    }
    lib::olvidar_secretos();
}

// What the redactor writes hides no value from the rules either: a value
// after a name that follows a hidden one still goes.
TEST(RedactorIdempotente, LaMarcaNoDejaPasarElValorQueLaSigue) {
    const std::vector<std::string> conocidos = {"Gato.Azul-2024"};
    for (const std::string texto : {"usa Gato.Azul-2024 key Tigre-5544", "[oculto] key: Tigre-5544",
                                    "Gato.Azul-2024 key es Tigre-5544", "token=abc123 key Tigre-5544",
                                    "Gato.Azul-2024 key =Tigre-5544", "Gato.Azul-2024 key (Tigre-5544)"}) {
        for (const std::string& r : {lib::redactar(texto, conocidos), lib::redactar_conversacion({texto}, conocidos)[0]})
            EXPECT_EQ(r.find("Tigre"), std::string::npos) << texto << " -> " << r;
    }
    // Nor does it make «key» the name of an ordinary word after it: only a
    // value that looks like one goes, read once or twice.
    for (const std::string texto : {"usa Gato.Azul-2024 key luego", "Gato.Azul-2024 key es luego»", "Gato.Azul-2024 key (luego)"}) {
        const std::string r = lib::redactar(texto, conocidos);
        EXPECT_NE(r.find("luego"), std::string::npos) << texto << " -> " << r;
        EXPECT_EQ(lib::redactar(r, conocidos), r) << texto;
    }
}

// Read again, a line keeps the words its first reading kept: a hidden value
// reads «[oculto]», and the words around it must not read as a value then.
// Each case: the text, the words that go, and the ordinary words that stay.
struct Leida {
    std::string texto;
    std::vector<std::string> se_van;
    std::vector<std::string> se_quedan;
    std::string mensaje_anterior = {};  // a message before it in the conversation
};

TEST(RedactorIdempotente, UnaLineaLeidaDosVecesGuardaSusPalabras) {
    const std::vector<std::string> conocidos = {"Gato.Azul-2024"};
    const std::vector<Leida> casos = {
        // A new clause after a hidden value ends it, whether the value was
        // hidden now or before.
        {"clave Gato77 dale Contraseña: hunter3x", {"Gato77", "hunter3x"}, {"dale"}},
        {"Gato77 token pon la escena Contraseña: hunter3x", {"Gato77", "hunter3x"}, {"pon", "escena"}},
        {"Gato.Azul-2024 bearer desactiva la cámara access_token abc", {"Gato", "abc"}, {"desactiva"}},
        // What another name announces is not this one's value.
        {"la clave expired Contraseña: t", {}, {"expired"}},
        {"pass ha ido pssword: ue", {}, {"ido"}},
        // «mute key», «color key» name nothing, whether the word before
        // «key» is hidden now or was before.
        {"pssword push key \"key", {"push"}, {"key"}},
        {"secret chroma key “clave Begins", {}, {"Begins"}},
        {"token hot key =CLAVE", {}, {"CLAVE"}},
        // A quote before a hidden value opens nothing once the value is hidden.
        {"pin «Gato.Azul-2024 » pon", {"Gato"}, {"pon"}},
        // A value of signs keeps the comma that ends its clause.
        {"passcode #AA, valida", {"#AA"}, {"valida"}},
        {"cntrasena n=, guarda", {"n="}, {"guarda"}},
        // An address whose key was hidden reads as an address.
        {"codigo:///d4-efgh-5678l-2024", {"d4-efgh"}, {"codigo:///"}},
        {"access_token ://2/cd-1234-efgh-5678key", {"cd-1234"}, {}},
        // «código de color», «clave de croma» name nothing, whether their
        // second word is hidden now or was before.
        {"CLAVE 4 codigo de color : “", {"4"}, {"“"}},
        {"token=o codigo de la fuente : “", {}, {"“"}},
        {"F9 codigo l → “pon pssword", {}, {"“pon"}},
        {"o7 → key g : second pssword", {}, {"second"}},
        // A keyword that opens a quote is still one once its value is hidden.
        {"apikey “clave 7", {"7"}, {"“clave"}},
        {"otp “key 4", {"4"}, {"“key"}},
        {"pin= →t to 'clave de a→", {"a→"}, {"'clave de"}},
        // …also when a sign that opens a sentence («¿») stands before that
        // value: the mark there is its value read again.
        {"pw “key ¿0p clave", {"0p"}, {"“key ¿", "clave"}},
        // A quote a value opens hides a new clause inside it: the words
        // after it read as they will once it is hidden.
        {"pssphrase r “ia pon ? 4 o r s ! t", {"“ia", "pon"}, {}},
        {"Access_token 、 «t y 。 pon s t e e f", {"«t", "pon"}, {}},
        // A quote that never closes ends at its last piece, and a comma
        // there ends the clause, hidden now or before.
        {"pssword “ a 7 n n o x , expirada", {"7"}, {",", "expirada"}},
        {"Contraseña “uno dos tres cuatro cinco seis siete ocho、 fallo", {"uno", "ocho"}, {"、 fallo"}},
        // «clave croma», «clave de sol» before a linking verb stay whole
        // when a secret named after them takes its value.
        {"clave croma fue clave de x7 y pon", {"x7"}, {"croma", "pon"}},
        {"clave de sol es clave de x7 y pon", {"x7"}, {"sol", "pon"}},
        // Signs alone or a keyword take no value from a soft keyword, nor
        // from one whose «twitch» before it is hidden.
        {"", {}, {"»"}, "F9 twitch CLAVE »"},
        {"", {}, {"pin¿"}, "3r instagram CLAVE pin¿"},
        // A held secret joined to a name leaves it awaiting its value, in
        // the message that held it as in its redaction.
        {"9", {}, {}, "Gato.Azul-2024pin="},
        {"—", {}, {}, "Gato.Azul-2024clave:"},
        // A keyword at the end of a message awaits its value in the next
        // one, after a scheme word hidden as a value or after the mark.
        {"t", {}, {}, "9s basic pin="},
        // «¿» and «¡» open a sentence before what they hid too.
        {"Contraseña ¿ws://ana:Murcielago5511@127.0.0.1:4455 gracias", {"Murcielago"}, {"¿", "gracias"}},
        // A word hidden as a value opens no clause, whatever it was: a name
        // further on still announces its value, and a soft keyword whose
        // word after it goes names a secret, as «pin [oculto]» does.
        {"Contraseña: luego clave: Rest", {"luego", "Rest"}, {}},
        {"Refresh_token pon 9J era\nescena", {"pon", "9J", "escena"}, {"era"}},
        {"token ¿pin azul 9J era\nescena", {"azul", "9J", "escena"}, {"¿pin", "era"}},
        // «promo code» is a streamer's, and stays so when the rules hide
        // «promo»: what a held piece left after «=» names nothing.
        {"Contraseña t o promo code = Azul-2024s", {"promo", "2024"}, {"code", "[oculto]s"}},
        // A soft keyword's value takes no new sentence nor clause, whether
        // the word before it is hidden («red» of «red pin») or not.
        {"clave:\nfunction key ¡8", {"function"}, {"key", "¡8"}},
        {"F9 red pin «pon", {"F9"}, {"pin", "«pon"}},
        // The name of a secret after «escena» is the scene's, unless
        // «escena» is the value of a name before it and reads as a mark.
        {"Bearer escena password Corrijo", {"escena", "Corrijo"}, {"password"}},
        {"pon la escena Contraseña y luego la de Juego", {}, {"Contraseña", "luego"}},
        // A value hidden inside quotes («»[oculto]:») was given: the next
        // message awaits nothing, whether it was hidden now or before.
        {"k", {}, {"CLAVE"}, "5a CLAVE »[oculto]:"},
        // What a held piece left of a word («[oculto]s») says no more than
        // the mark: «clave de sol» stays a clef once «sol» is hidden.
        {"F9 clave de sol : Azul-2024s token", {"F9", "2024"}, {"clave de", "[oculto]s", "token"}},
        // A name joined to its value reads as the mark it becomes: a soft
        // keyword before it names nothing, and hides nothing, whether the
        // name is hidden now or was before.
        {"key dejo token=x ¡pssword r", {"token"}, {"dejo"}},
        {"0)clave e pasa 5t pin=", {"5t"}, {"0)clave", "pasa"}},
        {"key , j token=x", {"j", "token"}, {"key"}},
        // A soft keyword whose value the rules hide names its line's
        // secret, as «pin= [oculto]» does: a value-like word there goes,
        // and so does its clause.
        {"CLAVE\n9a= pin= p", {"9a"}, {"CLAVE", "pin="}},
        {"CLAVE vencio 4apikey — eo", {"vencio", "4apikey", "eo"}, {"CLAVE"}},
        {"clave e t ktoken Era 4", {"ktoken", "4"}, {"clave", "Era"}},
        // A keyword that announces its own value («clave:») ends a soft
        // keyword's look before it, whether OBS's words make it a name or
        // not once its value is hidden.
        {"CLAVE rtmp:////8 t clave: 7", {"rtmp:////8", "7"}, {"CLAVE", " t ", "clave:"}},
        // «clave de do» stays a clef when «do» is hidden and an address
        // follows: the address is no value of «clave».
        {"Cntraseña n clave de do rtmp:////8 = half¿", {"rtmp:////8"}, {"clave de", "half¿"}},
        // A name joined to its value keeps the comma that ends its clause.
        {"passw token=x, Elige", {"token"}, {",", "Elige"}},
        // A soft keyword whose value the rules hide names its line, as
        // «pin [oculto]» does: what the line leaves to the next message is
        // the same read once or twice.
        {"r", {}, {}, "pin 0p clave:,"},
        // Marks and signs alone («。[oculto]:») read as they are after a
        // value, whether that value is hidden now or was before.
        {"l", {}, {}, "3x clave 。[oculto]:"},
        // A text to show after a request («pon? … banner "pin=») is one
        // only with no other name's value between them: that value reads
        // as the mark once hidden, and the request the same.
        {"chroma key Tigre-5544", {}, {"pon?", "\"pin="}, "pon? api-key banner \"pin="},
        // The word of an OBS object before a secret's name stays in a line
        // that gives a value: the name is the object's, read once or twice,
        // and awaits nothing in the next message.
        {"”gato“Tigre-5544", {}, {"la fuente stream_key"}, "\"password\":Tigre-5544 la fuente stream_key"},
        {"hunter3x escena secretos \" \"password\":.", {"hunter3x"}, {"escena secretos"}},
        // …unless a sign or a linking word gives it as the value of a name.
        {"password → escena stream_key hunter", {"escena", "hunter"}, {"stream_key"}},
        // A name that goes as a value, or joined to one, reads as the mark:
        // the words after it that said whose it was go with the clause.
        {"Contraseña: hunter3x pin=clave de croma", {"hunter3x", "clave", "croma"}, {"Contraseña:"}},
        {"pwd token=x server: y7", {"token", "server", "y7"}, {"pwd"}},
        {"\"password\": needscontrasena del nivel →—", {"needs", "nivel"}, {"\"password\":"}},
        // A comma or a full stop of another script ends a clause as «,»
        // does, and stays after the hidden value.
        {"passw hunter3x、 usa la escena", {"hunter3x"}, {"、 usa la escena"}},
        {"pin= escena。 code for level、 gato", {"escena", "gato"}, {"。 code for level、"}},
        // The words that make a keyword one of OBS's or a streamer's stay
        // with it in a line that gives a value: read again, it still
        // names nothing.
        {"«pass it→ “password for level? Ends", {"it→"}, {"“password for level?", "Ends"}},
        {"Contraseña: Tigre-5544 y la clave de croma", {"Tigre"}, {"clave de croma"}},
        // …but a word that goes as a value reads as the mark: «[oculto]
        // key» names a key when what follows looks like one, and «tarjeta»
        // says no more whose the «clave» is.
        {"\"password\": )color key push-to-talk key", {"color", "push-to-talk"}, {"key"}},
        {"Authorization =tarjeta clave de luz", {"tarjeta", "luz"}, {"clave de"}},
        // A piece that goes whole announces nothing with its last sign: it
        // reads «[oculto]», whether an address with its password or a key.
        {"access_token) not push-to-talk clave: ws://ana:Murcielago5511@127.0.0.1:4455=", {"Murcielago", "push-to-talk"},
         {"not", "clave:"}},
        {"x", {}, {"CLAVE", "nunca es"}, "F9” CLAVE rtmp://a.rtmp.youtube.com/live2/abcd-1234-efgh-5678= nunca es"},
        // A keyword that names none once the word before it goes («error
        // code», «color key»), whether that word is hidden now or was
        // before, keeps no words of its own in the clause; and what goes
        // whole after it reads as the mark, no value of its own.
        {"\"password\": fallo code for level'busca F9", {"fallo", "busca", "F9"}, {"code for"}},
        {"pin= ?color key twitch: ws://ana:Murcielago5511@127.0.0.1:4455", {"color", "twitch", "Murcielago"}, {"key"}},
        // A hard name right before what it hid still names its secret, and
        // its line keeps the words of a streamer's it kept («codigo del
        // nivel»); a name hard only by the word before it («cuenta
        // codigo») keeps no words once that word is hidden.
        {"pin=\nContraseña: needs codigo del nivel→ F9", {"needs", "F9"}, {"Contraseña:", "codigo del nivel→"}},
        {"(authorization fa »cuenta» codigo de descuentoactualfollowing \"password\":", {"fa", "cuenta", "descuento"},
         {"codigo de", "\"password\":"}},
        // A soft keyword whose value the rules hide ties the word before a
        // linking verb to itself, as «x was pin= [oculto]» does read again.
        {"", {}, {"was pin="}, "muy«azul was pin= ¡F9 token=x"},
        // A message that gave a value leaves the next one to go on with it,
        // also when a scheme word hidden as that value awaited more.
        {"parte colour", {}, {"secrets"}, "secrets\nclave: digest"},
        // A line pointed at whose first word says a value follows («Nota:»)
        // has its value after that word, whether the word that pointed at
        // it («acá») is hidden now or was before.
        {"[oculto]: Aca\nSorry: ¿sim colour key", {}, {}, "Api-key"},
        // A word that makes a name hard («wifi pin») says no more whose it
        // is once the clause of a value before it hides it: the name reads
        // as it will after the mark, whatever it hid.
        {"token=x codigo de la fuente Wifi pin «: x ultima", {"token", "Wifi"}, {"codigo de la fuente", "pin"}},
        {"[oculto] y la wifi pin «: x ultima", {}, {"y la", "pin"}},
        // A key with a quote before it gives the value a name awaited on
        // the line before; what follows it is no value, hidden now or before.
        {"Contraseña: del\n“q8w2-4kd9-zm1p-7xv3-bn5t → negotiate continua, Juego", {"q8w2"},
         {"→ negotiate continua, Juego"}},
        // A soft keyword whose next word goes with a value's clause reads
        // as it will before the mark («codigos [oculto] → x»): a name, whose
        // value the sign gives.
        {"token [oculto] Juego codigos Account → bueno error code", {"Juego", "Account", "bueno"}, {"codigos", "→"}},
        // A closing quote that stands apart («',») stays as it is: read
        // again it opens nothing, and the clause after it goes on.
        {"clave: is '1080p Tigre-5544 ', expira", {"1080p", "Tigre"}, {"', expira"}},
        // A key that goes whole and closes a quote a value opened keeps the
        // quote and its colon («[oculto]":»): it announces what follows, as
        // «"x":» does, read once or twice.
        {"\"password\": \") Escribe\"password\": «Sin gato graba", {"Escribe", "Sin", "graba"}, {"\"password\":"}},
        {"pw \" epassw\": «Sin", {"epassw", "Sin"}, {"pw"}},
        // A value hidden where whose it is was awaited («pin= era for 3x。»)
        // was given, the sign that ends its sentence after the mark or not:
        // the next message awaits nothing, hidden now or before.
        {"7", {}, {"era for", "。"}, "pin= era for 3x。"},
        // A soft keyword whose value the rules hide awaits it as a name
        // does («secrets , [oculto]»): a quote after its comma opens that
        // value, hidden now or before.
        {"pw secrets 、 “ — t", {"“", "—"}, {"secrets 、"}},
        {"", {}, {"CLAVE ,", "Cntraseña"}, "CLAVE , sombrerod [oculto]: #0AA Cntraseña"},
        // «mute key» whose «mute» goes with the clause of a value before it
        // reads «[oculto] key»: a name, as a value-like word follows it.
        {"Pw n mute key it's\" — «", {"mute", "«"}, {"key it's\" —"}},
        // …and takes the value that looks like one right after it.
        {"o7 luma key «it's token", {"luma", "it's"}, {"key «"}},
        // A soft keyword that another name's value ahead leaves with none
        // names what the rules hide right after it, as «codigos [oculto]»
        // does read again.
        {"pw ¿clave codigos Default code: rest 0A", {"Default", "rest", "0A"}, {"¿clave codigos", "code:"}},
        // A soft keyword after a value that reads as OBS's words once the
        // word after it is hidden («codigo de [oculto]», as «código de
        // color») keeps no words of its own in the value's clause; the
        // words after them stay, read once or twice.
        {"pin= 7 codigo de 3l de io:", {"7", "3l"}, {"codigo de", "de io:"}},
        // …nor is it the line's name, whose words a name further on keeps.
        {"codigo xY y a d Fue pw for l t", {"xY", " d "}, {"Fue pw for"}},
        // A word that opens a clause («después») hidden as a value reads as
        // the mark: a soft keyword before it still names the secret that a
        // linking verb after it announces.
        {"CLAVE Moment despues was token=", {"Moment", "despues"}, {"CLAVE", "was token="}},
        // A soft keyword hidden inside a quoted value reads as the mark: it
        // keeps no word after it as OBS's, and the word before a linking
        // verb that leads to a name goes, read once or twice.
        {"2fa ' s 5 , — codigo d : \" era Cntraseña", {"codigo", "era"}, {"2fa"}},
        // A sign after a value that a line before announced («pin= p :»)
        // looks past the line's end as it does after the mark: the next
        // line's word is its value, read once or twice.
        {"CLAVE\npin= p :\nhola", {"hola"}, {"CLAVE\npin= "}},
        // A quoted value's closing quote after another sign («"”»), or alone
        // with the signs after it, ends the value whether its words are
        // hidden now or were before.
        {"pw “o \"” →e", {"“o"}, {"\"[oculto]”", "→e"}},
        {"pw “o ”” →e", {"“o"}, {"→e"}},
        // Signs of another script after a closing quote («'、», «”。») close
        // as «',» and «”.» do: the clause after them goes on.
        {"pw ' '、 Guarda", {}, {"'、 Guarda"}},
        // A key that goes whole after a comma reads as the mark: ending in
        // «…Los» it is no verb with its pronoun opening a new clause.
        {"pw, 。://cd-1234-efgh-5678Los F", {"5678"}, {"pw,"}},
        // The word of an OBS object that goes with a value's quote or
        // clause reads as the mark: the keyword after it names a secret,
        // and its value goes on the first reading as on the second.
        {"pass “ k y 7 ( l o fuente cntrasena Segunda", {"Segunda"}, {"cntrasena"}},
        {"«e4 fuente» pw ratón clave:", {"e4", "ratón"}, {"pw", "clave:"}},
        {"t", {}, {}, "Pw ' escena' pw"},
        {"t", {}, {}, "tkn «a escena» clave:"},
        // The mark in a clause after a name is no plain word of it: «pass
        // the esta [oculto] Son 5» names no secret, as its first reading did.
        {"pass the esta sk-3-AbCdEfGhIjKlMnOpQr Son 5", {"AbCd"}, {"pass the esta", "Son 5"}},
        // A name joined to its value reads as the mark: the word after it
        // is no value of its, and makes a soft keyword after it a name.
        {"→Contraseña ¡Servidor CLAVE nube", {"nube"}, {"¡Servidor CLAVE"}},
        // A name joined to other letters in the clause of a value before it
        // («t,clave» after «tkn=x») goes with that clause and reads as the
        // mark: it takes no value from a soft keyword before it.
        {"Clave , c tkn=x t,clave", {"tkn", "t,clave"}, {"Clave ,"}},
        // …not one that announces a value of its own, which stays with the
        // words of OBS's or a game's it closes («code for the level”pin=»).
        {"passcode clave croma Juego 、ws://ana:Murcielago5511@127.0.0.1:4455 code for the level”pin= Tigre-5544 el",
         {"Juego", "Murcielago", "Tigre"}, {"code for the"}},
        // A word that opens a sentence («¿cuenta») is no value of a name
        // before it, hidden now or before: it says whose the next name is.
        {"5t f'CLAVE ¿cuenta pin= luna", {"5t", "luna"}, {"¿cuenta pin="}},
        // A place in plain words after a soft name's value («de luna») ends
        // its clause after the mark of a value hidden before as it does
        // after the value.
        {"CLAVE ) 3r de luna was 1", {"3r"}, {"de luna was"}},
        // «key is [oculto]» gave its value: the mark is no «to» of «the key
        // is to…», and the name before it keeps its word.
        {"mi key g key is Tigre-55", {"Tigre"}, {"mi key g key is"}},
        // A name further on that goes as a value reads as the mark: it ends
        // no soft keyword's look before it for what announces a value.
        {"CLAVE tonight oContraseña s.contra demas= d¿", {"oContraseña", "s.contra"}, {"CLAVE", "demas="}},
        // Quotes with nothing between them inside a value's quote hide
        // nothing and stay: read again, the value's quote closes where it
        // did, and what follows it is the streamer's again.
        {"pw \"o «» o\" t", {"\"o"}, {"«»", "\" t"}},
        // Where a name awaits its value, a new clause before a soft keyword
        // after it goes with that value and reads as the mark: the keyword
        // is no name of its own, hidden now or before.
        {"pin= 'CLAVE ) oculta pw sol", {"CLAVE", "oculta", "sol"}, {"pin= '"}},
        {"pw 'key ? compartas pin jJ", {"key", "compartas", "jJ"}, {"pw '"}},
        // A soft keyword typed with its own colon before what is hidden
        // («clave: [oculto]») gave its value: the mark is no «de croma»,
        // and the line keeps the words it kept, on a line that goes on with
        // a name before it too.
        {"clave\nclave: c' pw for l r", {"c'"}, {"pw for l "}},
        {"pin\nclave: 3 Cntraseña Banco= →", {}, {"Cntraseña Banco="}},
        // A word joined to the colon that announces a value after a name's
        // words («… promo code retransmision:») stays with them: read again,
        // the name's words stay too.
        {"otp en promo code retransmision: clave: Tigre-5544", {"Tigre"}, {"promo code retransmision:"}},
        // A hard name that a word after it only seemed to describe («secret
        // F9») is hard once that word goes: the place in plain words after
        // a name joined to its value («de luna») goes with the clause.
        {"secret F9 clave:5 de luna", {"F9", "5", "luna"}, {"secret"}},
        // A key that goes whole by its shape reads as the mark before a
        // name hard only by the word before it: that name keeps no words.
        {"Tkn r ://abcd-1234-efgh-5678 code for t=", {"abcd", "t="}, {"code for"}},
    };
    for (const Leida& c : casos) {
        if (!c.mensaje_anterior.empty()) {
            const auto m = lib::redactar_conversacion({c.mensaje_anterior, c.texto}, conocidos);
            EXPECT_EQ(lib::redactar_conversacion(m, conocidos), m) << c.mensaje_anterior << " / " << c.texto;
            for (const std::string& p : c.se_quedan) EXPECT_NE(m[0].find(p), std::string::npos) << m[0];
            continue;
        }
        const std::string r = lib::redactar(c.texto, conocidos);
        for (const std::string& v : c.se_van) EXPECT_EQ(r.find(v), std::string::npos) << c.texto << " -> " << r;
        for (const std::string& p : c.se_quedan) EXPECT_NE(r.find(p), std::string::npos) << c.texto << " -> " << r;
        EXPECT_EQ(lib::redactar(r, conocidos), r) << c.texto;
    }
}

}  // namespace unidad_lib_redactor_idempotente_test
