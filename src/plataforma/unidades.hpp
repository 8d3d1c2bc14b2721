#pragma once
// The fixed drives of the PC, and who owns a folder.

#include <filesystem>
#include <vector>

namespace plataforma {

// The letters of the fixed drives, in alphabetical order ('C', 'D', …).
// Windows: GetLogicalDrives and GetDriveTypeW == DRIVE_FIXED. Linux: with a
// Windows root, its one-letter upper-case folders; without one, only 'C'.
std::vector<char> unidades_fijas();

// The letter of the drive Windows runs from (upper case): the drive of
// GetSystemWindowsDirectoryW on Windows ('C' when it gives none); always 'C'
// on Linux, where the Windows root stands for that drive.
char unidad_sistema();

// True when the folder (or file) exists and belongs to the user who runs the
// program or to the system itself (Linux: root, for the entry and, when it is
// a symbolic link, for what it leads to; Windows: the owner SID is the
// process user's, SYSTEM, the Administrators group or TrustedInstaller). A folder another account made,
// where any account may make one (directly under a drive's root), is not
// trusted: its programs are never listed nor opened.
bool de_dueno_confiable(const std::filesystem::path& ruta);

}  // namespace plataforma
