/*
 * Lists drive letters and decides whether a path belongs to one of a few accepted accounts. On
 * Windows it asks the system; elsewhere it reads the folders of the Windows root and the POSIX
 * owner ids. Nothing is cached, so each call sees the current state, and an ownership query that
 * fails answers false.
 */
#include "plataforma/unidades.hpp"

#include <algorithm>
#include <system_error>

#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plataforma {

namespace fs = std::filesystem;

#ifdef _WIN32

std::vector<char> unidades_fijas() {
    std::vector<char> letras;
    // Bit i stands for the letter 'A' + i: a mask of binary 1100 means C and D. Walking the bits
    // upwards gives alphabetical order, and a failed call returns 0, hence an empty list.
    const DWORD mascara = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mascara & (1u << i))) continue;
        const wchar_t raiz[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
        if (GetDriveTypeW(raiz) == DRIVE_FIXED) letras.push_back(static_cast<char>('A' + i));
    }
    return letras;
}

char unidad_sistema() {
    wchar_t carpeta[MAX_PATH + 1] = {};
    const UINT n = GetSystemWindowsDirectoryW(carpeta, MAX_PATH);
    // On a buffer too small the call returns the size it needs, so n above MAX_PATH means the
    // buffer holds no usable path; 0 means failure.
    if (n >= 2 && n <= MAX_PATH && carpeta[1] == L':') {
        const wchar_t letra = carpeta[0];
        if (letra >= L'A' && letra <= L'Z') return static_cast<char>(letra);
        if (letra >= L'a' && letra <= L'z') return static_cast<char>(letra - L'a' + 'A');
    }
    return 'C';
}

namespace {

// The SID of the user this process runs as, in a buffer of its own.
std::vector<BYTE> sid_del_usuario() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD tam = 0;
    // Called with no buffer just to learn the size; its failure is expected, and tam left at 0
    // leads to an empty result.
    GetTokenInformation(token, TokenUser, nullptr, 0, &tam);
    std::vector<BYTE> buf(tam);
    std::vector<BYTE> sid;
    if (tam && GetTokenInformation(token, TokenUser, buf.data(), tam, &tam)) {
        auto* usuario = reinterpret_cast<TOKEN_USER*>(buf.data());
        const DWORD largo = GetLengthSid(usuario->User.Sid);
        sid.resize(largo);
        // User.Sid points into buf, which dies with this function, so the SID is copied out.
        CopySid(largo, sid.data(), usuario->User.Sid);
    }
    CloseHandle(token);
    return sid;
}

bool es_sid_conocido(PSID dueno, WELL_KNOWN_SID_TYPE tipo) {
    BYTE buf[SECURITY_MAX_SID_SIZE];
    DWORD tam = sizeof buf;
    return CreateWellKnownSid(tipo, nullptr, buf, &tam) && EqualSid(dueno, buf);
}

// NT SERVICE\TrustedInstaller, the owner of Windows' own files.
bool es_trusted_installer(PSID dueno) {
    PSID ti = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &ti)) return false;
    const bool igual = EqualSid(dueno, ti);
    LocalFree(ti);
    return igual;
}

}  // namespace

bool de_dueno_confiable(const fs::path& ruta) {
    std::error_code ec;
    if (!fs::exists(ruta, ec)) return false;
    PSID dueno = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring texto = ruta.wstring();
    // dueno will point inside descriptor: it is not freed by itself, and descriptor must outlive
    // the last comparison.
    if (GetNamedSecurityInfoW(texto.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &dueno, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool confiable = false;
    if (dueno && IsValidSid(dueno)) {
        auto propio = sid_del_usuario();
        // An empty propio means our own SID could not be read; it must not reach EqualSid, and the
        // system accounts are still tried.
        confiable = (!propio.empty() && EqualSid(dueno, propio.data())) || es_sid_conocido(dueno, WinLocalSystemSid) ||
                    es_sid_conocido(dueno, WinBuiltinAdministratorsSid) || es_trusted_installer(dueno);
    }
    LocalFree(descriptor);
    return confiable;
}

#else

std::vector<char> unidades_fijas() {
    auto raiz = raiz_windows();
    if (!raiz) return {'C'};
    std::vector<char> letras;
    std::error_code ec;
    // Failing to open the folder or to advance ends the walk. An entry whose type cannot be read
    // is merely skipped, since increment resets ec.
    for (fs::directory_iterator it(*raiz, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (nombre.size() == 1 && nombre[0] >= 'A' && nombre[0] <= 'Z' && it->is_directory(ec)) letras.push_back(nombre[0]);
    }
    // Directory iteration has no set order.
    std::sort(letras.begin(), letras.end());
    return letras;
}

char unidad_sistema() { return 'C'; }

bool de_dueno_confiable(const fs::path& ruta) {
    // The entry itself and, when it is a link, what it leads to.
    struct stat propio {}, destino {};
    // Both owners must pass: run as uid 1000, our own link to a folder of uid 1001 is refused. A
    // dangling link makes stat fail and is refused too.
    if (::lstat(ruta.c_str(), &propio) != 0 || ::stat(ruta.c_str(), &destino) != 0) return false;
    auto confiable = [](uid_t dueno) { return dueno == ::getuid() || dueno == 0; };
    return confiable(propio.st_uid) && confiable(destino.st_uid);
}

#endif

}  // namespace plataforma
