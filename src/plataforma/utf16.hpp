#pragma once
// UTF-8 and Windows' UTF-16, for the Windows side of the platform layer.
#ifdef _WIN32

#include <windows.h>

#include <string>
#include <string_view>

namespace plataforma {

// Invalid UTF-8 becomes U+FFFD.
inline std::wstring a_utf16(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Unpaired surrogates become U+FFFD: WideCharToMultiByte does that without
// WC_ERR_INVALID_CHARS.
inline std::string a_utf8(std::wstring_view w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

}  // namespace plataforma

#endif  // _WIN32
