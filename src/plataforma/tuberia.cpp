/*
 * Turns a pipe name into the platform's address and makes one connection attempt to it. The
 * address is worked out first, so a data folder that cannot be prepared ends the attempt before
 * any socket exists. Success hands the caller a connected socket to own; failure comes back as
 * text.
 */
#include "plataforma/tuberia.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include "plataforma/datos.hpp"

namespace plataforma {

lib::Resultado<std::string> ruta_tuberia(std::string_view nombre) {
#ifdef _WIN32
    return "\\\\.\\pipe\\" + std::string(nombre);
#else
    auto carpeta = preparar_datos();
    if (!carpeta) return lib::falla(carpeta.error());
    return (*carpeta / std::string(nombre)).string();
#endif
}

lib::Resultado<std::unique_ptr<QLocalSocket>> abrir_tuberia(std::string_view nombre) {
    auto ruta = ruta_tuberia(nombre);
    if (!ruta) return lib::falla(ruta.error());
    auto socket = std::make_unique<QLocalSocket>();
#ifdef _WIN32
    const std::wstring ancha = QString::fromStdString(*ruta).toStdWString();
    // SECURITY_IDENTIFICATION counts only together with SECURITY_SQOS_PRESENT. The overlapped flag
    // is needed because QLocalSocket does its reading and writing asynchronously.
    HANDLE h = CreateFileW(ancha.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Taken before FormatMessageW, which could replace the thread's last error.
        const DWORD codigo = GetLastError();
        wchar_t* texto = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
        std::string mensaje = texto ? QString::fromWCharArray(texto).trimmed().toStdString() : std::string();
        if (texto) LocalFree(texto);
        return lib::falla(mensaje + " (os error " + std::to_string(codigo) + ")");
    }
    // Until this call succeeds the handle is still ours to close; afterwards the socket closes it.
    if (!socket->setSocketDescriptor(reinterpret_cast<qintptr>(h))) {
        CloseHandle(h);
        return lib::falla(socket->errorString().toStdString());
    }
#else
    socket->connectToServer(QString::fromStdString(*ruta));
    // A local socket connects at once or not at all; nothing to wait for.
    if (socket->state() != QLocalSocket::ConnectedState && !socket->waitForConnected(0))
        return lib::falla(socket->errorString().toStdString());
#endif
    return socket;
}

}  // namespace plataforma
