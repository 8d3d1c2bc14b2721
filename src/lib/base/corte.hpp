#pragma once
// Named points where a test build may end the program on purpose, as a kill
// (a crash, the PC switched off) would end it there: the files a write leaves
// behind, the journal of a plan in the middle of a step, are then what a
// restart finds. Which point, and at its how-manieth pass, the test says in
// the environment: DAVID_CORTAR_EN="<point>" or "<point>:<n>" (the n-th pass,
// from 1). Only builds with tests read it; in any other build a point is a
// call that does nothing.

#include <string_view>

namespace lib {

void punto_de_corte(std::string_view punto);

// How many times this process has passed the point `punto`, whatever point
// it is told to end at: a test counts writes by it (each whole-file write
// passes "temporal-escrito" once, for its one flushed temporary file). 0 in
// builds without tests.
unsigned long pasadas_por(std::string_view punto);

}  // namespace lib
