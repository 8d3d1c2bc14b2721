#pragma once
// The text of a failed Windows call, in the words the rest of the program
// already uses on Linux: a missing file, key or value, a refused access and a
// name too long for the system read "No such file or directory (os error 2)",
// "Permission denied (os error 13)" and "File name too long (os error N)" on
// both systems, whatever the language of the Windows installation. Other
// codes keep the system's own description, "<message> (os error <code>)".
#ifdef _WIN32

#include <string>

namespace plataforma {

struct ErrorWindows {
    int codigo = 0;  // the errno-style code for the cases above, else the Windows code
    std::string texto;
};

ErrorWindows error_windows(unsigned long codigo);

}  // namespace plataforma

#endif  // _WIN32
