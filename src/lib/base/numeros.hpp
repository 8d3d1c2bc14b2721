#pragma once
// Numbers as text, read and written with a decimal point and no grouping
// whatever the user's locale.
//
// On Linux Qt sets the C library's locale from the environment, so strtod,
// atof, printf's %f and std::to_string(double) read and write "-6,3" for a
// Spanish-speaking streamer: strtod("-6.3") stops at the point and gives -6.
// Every number the program turns into text or back goes through here (or the
// JSON layer, which uses the same std::to_chars/from_chars).

#include <optional>
#include <string>
#include <string_view>

namespace lib {

// x with exactly `decimales` digits after the point, rounded to nearest
// ("-6.3", "12", "0.25"); "NaN", "inf" and "-inf" for what is not a number.
std::string con_decimales(double x, int decimales);

// The shortest decimal that reads back as x, never in exponent form and
// without a trailing ".0" ("0.25", "1000000", "-6.3"); zero is "0".
std::string decimal_corto(double x);

// A text for the streamer's eyes with a decimal comma in each figure that a
// unit follows («-10.0 dB» → «-10,0 dB», «27.9 %», «1.5 Mbps»): the back
// end writes its figures other than levels (en_db) with a point, and a
// Spanish reader reads a comma (as the window does). Versions, addresses and
// paths keep their points.
std::string coma_decimal(std::string_view texto);

// A text for the streamer's or the model's eyes with a decimal comma in each
// figure that «dB» follows, directly or after one space («-6.5 dB» →
// «-6,5 dB», «0.0dB» → «0,0dB»). Nothing else changes: other figures and
// units, what is quoted («…» and "…", names as OBS spells them, on one line),
// code (`…` and ``` fences), addresses (a word with "://" or that starts with
// "www."), versions (1.2.5) and figures inside a word (v1.5dB, dBFS).
std::string coma_en_db(std::string_view texto);

// A figure for the streamer's eyes, with a decimal comma: `decimales` digits
// after it, rounded to nearest («-12,5», «0,0»), or without them the
// shortest figure that reads back as x («3», «2,5»). A zero never shows a
// minus sign; "NaN", "inf" and "-inf" for what is not a number.
std::string con_coma(double x, std::optional<int> decimales = std::nullopt);

// A level as the streamer reads it: con_coma and " dB" («-12,5 dB», «0,0 dB»,
// «3 dB»). Every level the program shows or says is written here.
std::string en_db(double db, std::optional<int> decimales = std::nullopt);

// The whole text as the nearest double: an optional '-', digits with an
// optional fraction and exponent (what std::from_chars reads: no spaces, no
// '+', no comma). A value too small for a double is zero; too large, "inf",
// "nan" or anything left over is nothing.
std::optional<double> leer_decimal(std::string_view texto);

}  // namespace lib
