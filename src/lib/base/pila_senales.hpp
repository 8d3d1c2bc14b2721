#pragma once
// Room for the fatal-signal handler on each thread that runs our code.
//
// A stack overflow leaves no stack to run a handler on: the kernel then kills
// the process without a word, and the error log never learns why. The
// handlers run on an alternate stack instead, and that stack is per thread:
// the main thread gets one when the handlers are installed, every other
// thread (the back-end thread, the worker pool's threads) calls this once
// before it runs our code. On Windows the same role is played by the stack
// the system keeps in reserve for the unhandled-exception filter.

namespace lib {

// Gives the calling thread its alternate signal stack, once; later calls on
// the same thread do nothing. A stack that someone else set up (a sanitizer)
// is kept. The memory lives as long as the thread.
void preparar_pila_senales();

}  // namespace lib
