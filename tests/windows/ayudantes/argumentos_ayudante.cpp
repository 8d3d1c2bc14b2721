// Started by puertas_windows_test.cpp through the process runner: prints the
// arguments it received, as the shell's splitter and as the C runtime's
// splitter read its command line, as one JSON object on standard output,
// "ruido" on standard error, then creates the file DAVID_AYUDANTE_LISTO names
// when set (it is running), waits DAVID_AYUDANTE_ESPERA milliseconds when set
// and ends with the hexadecimal exit code of DAVID_AYUDANTE_CODIGO when set.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "plataforma/utf16.hpp"

int wmain(int argc, wchar_t** argv_crt) {
    nlohmann::json shell = nlohmann::json::array(), crt = nlohmann::json::array();
    int n = 0;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i) shell.push_back(plataforma::a_utf8(argv[i]));
        LocalFree(argv);
    }
    for (int i = 1; i < argc; ++i) crt.push_back(plataforma::a_utf8(argv_crt[i]));
    std::string salida = nlohmann::json{{"shell", shell}, {"crt", crt}}.dump();
    DWORD escrito = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), salida.data(), static_cast<DWORD>(salida.size()), &escrito, nullptr);
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "ruido", 5, &escrito, nullptr);
    wchar_t listo[1024];
    if (GetEnvironmentVariableW(L"DAVID_AYUDANTE_LISTO", listo, 1024)) {
        HANDLE h = CreateFileW(listo, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    wchar_t valor[64];
    if (GetEnvironmentVariableW(L"DAVID_AYUDANTE_ESPERA", valor, 64)) Sleep(std::wcstoul(valor, nullptr, 10));
    if (GetEnvironmentVariableW(L"DAVID_AYUDANTE_CODIGO", valor, 64)) ExitProcess(std::wcstoul(valor, nullptr, 16));
    return 0;
}
