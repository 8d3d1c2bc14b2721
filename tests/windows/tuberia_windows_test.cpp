// The Stream Deck pipe's security on the Windows side: the first instance
// keeps the name to itself, only the current user is let in, and the client
// at the other end is checked by its user, read by impersonating it.

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "plataforma/error_windows.hpp"
#include "plataforma/tuberia_segura.hpp"
#include "plataforma/utf16.hpp"

namespace {

std::string nombre_unico() { return "david-streamdeck-prueba-" + std::to_string(GetCurrentProcessId()); }

struct Cerrar {
    HANDLE h;
    ~Cerrar() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

TEST(TuberiaWindows, LaPrimeraInstanciaSeQuedaConElNombre) {
    const std::string nombre = nombre_unico();
    auto primera = plataforma::crear_instancia_tuberia(nombre, true);
    ASSERT_TRUE(primera.ok()) << primera.error();
    Cerrar c1{static_cast<HANDLE>(*primera)};
    // Another "first" instance of the same name: refused while one exists.
    auto otra = plataforma::crear_instancia_tuberia(nombre, true);
    EXPECT_FALSE(otra.ok());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The server's next waiting instance is not a first one.
    auto siguiente = plataforma::crear_instancia_tuberia(nombre, false);
    ASSERT_TRUE(siguiente.ok()) << siguiente.error();
    Cerrar c2{static_cast<HANDLE>(*siguiente)};
}

TEST(TuberiaWindows, SoloElUsuarioActualEntra) {
    const std::string nombre = nombre_unico() + "-acl";
    auto h = plataforma::crear_instancia_tuberia(nombre, true);
    ASSERT_TRUE(h.ok()) << h.error();
    Cerrar c{static_cast<HANDLE>(*h)};
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetSecurityInfo(static_cast<HANDLE>(*h), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* permitido = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(permitido->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(&permitido->SidStart, &sid));
    EXPECT_EQ(plataforma::a_utf8(sid), plataforma::sid_del_usuario().valor());
    LocalFree(sid);
    LocalFree(sd);
}

// The client's user is read by impersonating it on the pipe, at the level a
// client allows by default and at identification only; the server thread is
// itself again afterwards. Before the server has read anything from the pipe
// it cannot be told, as on Windows (Wine itself would impersonate). (An
// anonymous client, refused by Windows' own OpenThreadToken, is not played
// here: Wine hands over the user's token.)
TEST(TuberiaWindows, ElClienteEsDelUsuario) {
    struct Caso {
        const char* nombre;
        DWORD calidad;
        bool entra;
    };
    int n = 0;
    for (const Caso& caso : {Caso{"identificación", SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, true},
                             Caso{"suplantación (lo de siempre)", 0, true}}) {
        SCOPED_TRACE(caso.nombre);
        const std::string nombre = nombre_unico() + "-cliente-" + std::to_string(n++);
        auto h = plataforma::crear_instancia_tuberia(nombre, true);
        ASSERT_TRUE(h.ok()) << h.error();
        HANDLE servidor = static_cast<HANDLE>(*h);
        Cerrar c{servidor};
        OVERLAPPED ov{};
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        Cerrar ce{ov.hEvent};
        const BOOL inmediato = ConnectNamedPipe(servidor, &ov);
        const DWORD e = GetLastError();
        ASSERT_TRUE(inmediato || e == ERROR_IO_PENDING || e == ERROR_PIPE_CONNECTED);
        const std::wstring ruta = plataforma::a_utf16("\\\\.\\pipe\\" + nombre);
        HANDLE cliente =
            CreateFileW(ruta.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, caso.calidad, nullptr);
        ASSERT_NE(cliente, INVALID_HANDLE_VALUE);
        Cerrar cc{cliente};
        DWORD leidos = 0;
        if (e == ERROR_IO_PENDING) ASSERT_TRUE(GetOverlappedResult(servidor, &ov, &leidos, TRUE));
        auto antes = plataforma::cliente_es_del_usuario(servidor, 0);
        ASSERT_FALSE(antes.ok());
        EXPECT_EQ(antes.error(), plataforma::error_windows(ERROR_CANNOT_IMPERSONATE).texto);
        // The client's first line, read by the server.
        DWORD escritos = 0;
        ASSERT_TRUE(WriteFile(cliente, "{}\n", 3, &escritos, nullptr));
        char leido[16];
        ResetEvent(ov.hEvent);
        if (!ReadFile(servidor, leido, sizeof leido, &leidos, &ov)) {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
            ASSERT_TRUE(GetOverlappedResult(servidor, &ov, &leidos, TRUE));
        }
        ASSERT_EQ(leidos, 3u);
        auto suyo = plataforma::cliente_es_del_usuario(servidor, leidos);
        EXPECT_EQ(suyo.ok() && *suyo, caso.entra) << (suyo.ok() ? "" : suyo.error());
        HANDLE propio = nullptr;
        EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &propio)) << "still impersonating";
        if (propio) CloseHandle(propio);
    }
}

}  // namespace
