#pragma once
// A loopback port bound and never listened on, for as long as the object
// lives: a connection to it is refused at once, and no other program on the
// machine can take it meanwhile (a port found free and let go can be).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace prueba {

class PuertoMuerto {
public:
    PuertoMuerto() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &largo) == 0)
            puerto_ = ntohs(a.sin_port);
    }
    ~PuertoMuerto() {
        if (fd_ >= 0) ::close(fd_);
    }
    PuertoMuerto(const PuertoMuerto&) = delete;
    PuertoMuerto& operator=(const PuertoMuerto&) = delete;

    // 0 when no port could be held.
    int puerto() const { return puerto_; }
    std::string url(const char* anfitrion = "127.0.0.1") const {
        return std::string("ws://") + anfitrion + ":" + std::to_string(puerto_);
    }

private:
    int fd_ = -1;
    int puerto_ = 0;
};

}  // namespace prueba
