#pragma once
// Windows paths and where Windows' own things are.
//
// The PC-care code speaks Windows paths ("C:\Program Files\App\app.exe") as
// Windows gives them. On Windows they are used as they are. On Linux a Windows
// path is mapped into one folder, the Windows root: DAVID_RAIZ_WINDOWS when it
// names an absolute folder (the tests build a small Windows there: drives C/,
// D/…, System32 tools, WindowsApps), otherwise "/" standing for drive C, so
// that C:\usr\bin\obs is /usr/bin/obs and nothing else has a drive.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

// Linux: the folder DAVID_RAIZ_WINDOWS names (absolute) or nothing. Windows:
// always nothing (the real system).
std::optional<std::filesystem::path> raiz_windows();

// Whether there is a Windows to read and change: always on Windows; elsewhere
// only with a Windows root. Without one, Windows' own things (settings,
// winget, the device inventory) are not there at all.
inline bool hay_windows() {
#ifdef _WIN32
    return true;
#else
    return raiz_windows().has_value();
#endif
}

// The local path of a Windows path. Windows: the text as a path. Linux:
// "X:\a\b" or "X:/a/b" → <raiz>/X/a/b (without a root: only C, as "/a/b");
// any other text has its backslashes turned into slashes.
std::filesystem::path a_local(std::string_view ruta_windows);

// The Windows form of a local path, the inverse of a_local where there is one:
// Linux: <raiz>/X/a/b → "X:\a\b" (without a root: /a/b → "C:\a\b"); a path
// outside the root keeps its own text. Windows: the path's UTF-8 text.
std::string a_windows(const std::filesystem::path& ruta);

// Absolute path of a tool of Windows' system folder, by its file name
// ("tasklist.exe"): GetSystemDirectoryW's folder on Windows;
// <raiz>/Windows/System32 on Linux. Nothing when the file is not there (and,
// on Linux, always without a root). Never looked up through the current
// folder or PATH.
std::optional<std::filesystem::path> herramienta_sistema(std::string_view nombre);

// Absolute path of a file of Windows' own folder (%SystemRoot%) by its path
// below that folder ("explorer.exe",
// "System32\\WindowsPowerShell\\v1.0\\powershell.exe"): the folder of
// GetSystemWindowsDirectoryW on Windows; <raiz>/Windows on Linux. Nothing when
// the file is not there, when the path is empty, rooted or climbs out with
// "..", and (Linux) without a root.
std::optional<std::filesystem::path> archivo_de_windows(std::string_view ruta);

// A program that Windows finds through the search path (winget.exe lives in
// the user's WindowsApps folder): the first absolute PATH entry holding an
// entry of that name that is not a folder; empty and relative entries (the
// current folder) are skipped. Linux: <raiz>/Windows/System32, then
// <raiz>/WindowsApps. Nothing when not found.
//
// The entries of WindowsApps are App Execution Aliases: zero-byte reparse
// points that only CreateProcess follows (opening or stat-ing through one
// fails). So an entry is judged by its own attributes, never by following it.
std::optional<std::filesystem::path> buscar_en_ruta(std::string_view nombre);

// The program an App Execution Alias starts, as a Windows path. Windows keeps
// it in the alias's reparse data and CreateProcessW follows it by itself:
// always nothing there. Linux plays an alias under the Windows root as a
// symbolic link whose text is that Windows path ("C:\Program
// Files\WindowsApps\…\winget.exe"), a link Linux cannot follow; the
// process runner starts what it names. Nothing for any other entry and
// without a root.
std::optional<std::string> destino_alias(const std::filesystem::path& entrada);

}  // namespace plataforma
