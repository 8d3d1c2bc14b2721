#pragma once
// This process's id as text, for names of scratch files and folders that two
// test processes running at once must not share.

#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace prueba {

inline std::string id_proceso() {
#ifdef _WIN32
    return std::to_string(::_getpid());
#else
    return std::to_string(::getpid());
#endif
}

}  // namespace prueba
