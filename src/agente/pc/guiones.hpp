#pragma once
// The PowerShell scripts of the PC settings, as constants. A script never
// receives text from outside: the only values put into one are numbers the
// caller has validated and written with a decimal point (lib/base/numeros),
// whatever the streamer's locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace agente::pc::guiones {

// Declares David.Microfono, whose static property Volumen (0 to 1, a float)
// reads or writes the master volume of Windows' default capture device in
// the console role; a failed call throws. Shared by the audio read and the
// microphone volume change.
extern const std::string_view TIPO_MICROFONO;

// Declares David.Raton::SystemParametersInfo from user32.dll.
extern const std::string_view TIPO_RATON;

// Sets the microphone volume to `escalar` (a validated decimal text from 0 to
// 1, such as "0.375") and prints two lines: the volume before and the volume
// Windows kept, each as the round-trip text of the float in the invariant
// culture ("0.38", "1", "1E-05").
std::string micro_volumen(std::string_view escalar);

// Prints the three mouse parameters (thresholds and acceleration) as
// "a,b,c", then sets them to the given ones (each 0 to 20) and has Windows
// store them in the profile and tell every window. Throws when Windows
// refuses.
std::string raton(std::int64_t umbral1, std::int64_t umbral2, std::int64_t aceleracion);

}  // namespace agente::pc::guiones
