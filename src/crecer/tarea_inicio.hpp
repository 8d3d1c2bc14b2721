#pragma once
// The start-up cloud task: once per run, make sure the device is signed up,
// then link it once. Silent: no log line, no event, no answer.

#include <QCoroTask>

#include <chrono>

namespace crecer {

// After a failed sign-up the task waits this long (on the program's clock)
// before linking, in case another cloud call signs the device up meanwhile.
inline constexpr std::chrono::seconds kEsperaTrasAltaFallida{300};

QCoro::Task<void> tarea_inicio();

}  // namespace crecer
