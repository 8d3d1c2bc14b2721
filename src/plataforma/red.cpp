/*
 * Finds one of this process's TCP sockets by its port pair and switches TCP options on for it.
 * socket_tcp tries the hint, then walks the open descriptors, with es_la_conexion deciding on
 * each. On Windows the search answers -1 and the setters do nothing.
 */
#include "plataforma/red.hpp"

#ifndef _WIN32
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#endif

namespace plataforma {

#ifndef _WIN32
namespace {

// Ports are held in network byte order: without ntohs, 443 would read as 47873 on a little-endian
// machine. Other families give 0, which socket_tcp refuses as a port, so they never match.
std::uint16_t puerto(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

bool es_la_conexion(int fd, std::uint16_t local, std::uint16_t remoto) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || puerto(a) != local) return false;
    n = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || puerto(a) != remoto) return false;
    // A UDP socket can have the same two ports, so the type is checked too.
    int tipo = 0;
    n = sizeof tipo;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &tipo, &n) == 0 && tipo == SOCK_STREAM;
}

void activar(int fd, int opcion) {
    if (fd < 0) return;
    const int si = 1;
    (void)setsockopt(fd, IPPROTO_TCP, opcion, &si, sizeof si);
}

}  // namespace

int socket_tcp(std::uint16_t local, std::uint16_t remoto, int pista) {
    if (local == 0 || remoto == 0) return -1;
    if (pista >= 0 && es_la_conexion(pista, local, remoto)) return pista;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int hallado = -1;
    while (dirent* e = readdir(d)) {
        char* fin = nullptr;
        const long fd = std::strtol(e->d_name, &fin, 10);
        // Skips the dot entries, which are not numbers, and the descriptor opened for this very
        // listing.
        if (fin == e->d_name || *fin != '\0' || fd == dirfd(d)) continue;
        if (es_la_conexion(static_cast<int>(fd), local, remoto)) {
            hallado = static_cast<int>(fd);
            break;
        }
    }
    closedir(d);
    // This is the connection's own descriptor, not a duplicate, so the caller must not close it.
    return hallado;
}

void sin_espera_al_enviar(int socket) { activar(socket, TCP_NODELAY); }
void acuse_inmediato(int socket) { activar(socket, TCP_QUICKACK); }
#else
int socket_tcp(std::uint16_t, std::uint16_t, int) { return -1; }
void sin_espera_al_enviar(int) {}
void acuse_inmediato(int) {}
#endif

}  // namespace plataforma
