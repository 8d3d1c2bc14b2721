// Files of Windows' own folder found from the system's folder, never from a
// path that climbs out of it.

#include <gtest/gtest.h>

#include <windows.h>

#include "plataforma/windows_raiz.hpp"

namespace {

TEST(ArchivoDeWindows, DesdeLaCarpetaDelSistema) {
    wchar_t carpeta[MAX_PATH + 1];
    const UINT n = GetSystemWindowsDirectoryW(carpeta, MAX_PATH + 1);
    ASSERT_GT(n, 0u);
    const std::filesystem::path windows(std::wstring(carpeta, n));
    const auto explorer = plataforma::archivo_de_windows("explorer.exe");
    ASSERT_TRUE(explorer.has_value());
    EXPECT_TRUE(explorer->is_absolute());
    EXPECT_EQ(*explorer, windows / "explorer.exe");
    EXPECT_EQ(plataforma::archivo_de_windows("System32\\reg.exe"), windows / "System32" / "reg.exe");
    for (const char* malo : {"", "..\\Windows\\explorer.exe", "System32\\..\\explorer.exe", "C:\\Windows\\explorer.exe",
                             "\\Windows\\explorer.exe", "no-existe.exe", "System32"})
        EXPECT_EQ(plataforma::archivo_de_windows(malo), std::nullopt) << malo;
}

}  // namespace
