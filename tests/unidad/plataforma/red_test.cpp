#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "plataforma/red.hpp"

namespace unidad_plataforma_red_test {

namespace {

// A connected loopback pair made with plain sockets: client and accepted side.
struct Par {
    int escucha = -1, cliente = -1, servidor = -1;
    std::uint16_t puerto_cliente = 0, puerto_servidor = 0;
    Par() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        escucha = socket(AF_INET, SOCK_STREAM, 0);
        bind(escucha, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(escucha, 1);
        getsockname(escucha, reinterpret_cast<sockaddr*>(&a), &n);
        puerto_servidor = ntohs(a.sin_port);
        cliente = socket(AF_INET, SOCK_STREAM, 0);
        connect(cliente, reinterpret_cast<sockaddr*>(&a), sizeof a);
        servidor = accept(escucha, nullptr, nullptr);
        n = sizeof a;
        getsockname(cliente, reinterpret_cast<sockaddr*>(&a), &n);
        puerto_cliente = ntohs(a.sin_port);
    }
    ~Par() {
        for (int fd : {cliente, servidor, escucha})
            if (fd >= 0) close(fd);
    }
};

int opcion(int fd, int cual) {
    int v = 0;
    socklen_t n = sizeof v;
    getsockopt(fd, IPPROTO_TCP, cual, &v, &n);
    return v;
}

TEST(PlataformaRed, HallaElSocketPorSusDosPuertosYNoSeFiaDeLaPista) {
    Par p;
    ASSERT_GE(p.servidor, 0);
    // Each end is told apart by which port is local.
    EXPECT_EQ(plataforma::socket_tcp(p.puerto_cliente, p.puerto_servidor), p.cliente);
    EXPECT_EQ(plataforma::socket_tcp(p.puerto_servidor, p.puerto_cliente), p.servidor);
    // A stale hint (now another socket) is checked and the right one found.
    EXPECT_EQ(plataforma::socket_tcp(p.puerto_cliente, p.puerto_servidor, p.servidor), p.cliente);
    EXPECT_EQ(plataforma::socket_tcp(p.puerto_cliente, 1), -1);
    EXPECT_EQ(plataforma::socket_tcp(0, p.puerto_servidor), -1);
}

TEST(PlataformaRed, ActivaNagleFueraYAcuseInmediato) {
    Par p;
    ASSERT_GE(p.cliente, 0);
    plataforma::sin_espera_al_enviar(p.cliente);
    EXPECT_EQ(opcion(p.cliente, TCP_NODELAY), 1);
    plataforma::acuse_inmediato(p.cliente);
    EXPECT_EQ(opcion(p.cliente, TCP_QUICKACK), 1);
    plataforma::acuse_inmediato(-1);  // nothing found: nothing to do, no crash
}

}  // namespace

}  // namespace unidad_plataforma_red_test
