#pragma once
// A local pipe to another program of the same user, as one QLocalSocket.
//
// On Windows this is the named pipe \\.\pipe\<nombre>, opened with an
// identification-level security quality of service, so that whoever serves
// the pipe can learn who we are but can never act as us. Elsewhere it is a
// local socket named <nombre> in the user's private data folder (0700), where
// no other user can plant or read it.

#include <QLocalSocket>

#include <memory>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

// Where the pipe is: "\\.\pipe\<nombre>" on Windows, <data folder>/<nombre>
// elsewhere (the data folder made and checked as for any other file).
lib::Resultado<std::string> ruta_tuberia(std::string_view nombre);

// One attempt to open the pipe, without waiting for a busy instance. The
// connected socket, or the platform's text for the failure.
lib::Resultado<std::unique_ptr<QLocalSocket>> abrir_tuberia(std::string_view nombre);

}  // namespace plataforma
