#pragma once
// The checks behind a local pipe server that only the current user may reach.
//
// On Windows a server instance of \\.\pipe\<nombre> is made duplex and
// overlapped, as a byte stream, refusing clients on other machines, with
// 64 KiB buffers and an access list that lets the current user alone in;
// the first instance of a run also asks to be the first of that name, so
// that a name another process already serves is noticed instead of shared.
// Whoever connects is then checked again once the server has read from it:
// the server impersonates it on the pipe and reads the user of that identity
// (whatever the client's elevation). Windows allows that impersonation only
// after a read (ERROR_CANNOT_IMPERSONATE before).
//
// Elsewhere the server is a local socket in the user's private runtime folder
// and the connecting process's user comes from the socket's peer credentials.
//
// No Qt here: the Windows side is built and tested on its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

#ifdef _WIN32
// A new instance's handle, or the system's text. With `primera`, the creation
// fails (ERROR_ACCESS_DENIED) while any instance of that name exists.
lib::Resultado<void*> crear_instancia_tuberia(std::string_view nombre, bool primera);

// Whether the client at the other end of a connected instance is the current
// user (ImpersonateNamedPipeClient, OpenThreadToken, RevertToSelf); the
// system's text when that cannot be told. `leidos` is what the server has
// read from the instance so far: with nothing read it fails as Windows does
// (ERROR_CANNOT_IMPERSONATE), also where the system itself would not
// (Wine), so that no caller can come to rely on the wrong order.
lib::Resultado<bool> cliente_es_del_usuario(void* instancia, std::size_t leidos);

// The current user's SID as text ("S-1-5-21-…"), for the access list and the
// tests that read it back.
lib::Resultado<std::string> sid_del_usuario();
#else
// Whether the process at the other end of a connected local socket runs as
// the current user (its peer credentials).
bool par_es_del_usuario(std::intptr_t descriptor);
// The id of that process, when the socket tells it.
std::optional<std::int64_t> pid_del_par(std::intptr_t descriptor);
#endif

}  // namespace plataforma
