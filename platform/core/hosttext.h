// Text at the hosts' edges: the outside world speaks UTF-8 with "\n" line
// breaks, the layer UTF-16 with "\r\n". Shared by the hosts (headless,
// X11, Wayland) and by the shell where it hands text to the desktop.
#pragma once

#include <string>

#include "platform/winapi.h"

inline std::u16string Utf16FromUtf8(const std::string& text) {
    if (text.empty()) return std::u16string();
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::u16string out((size_t)(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n);
    return out;
}

inline std::string Utf8FromUtf16(const std::u16string& text) {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
    return out;
}

// Desktop text to the layer's: every "\n" (not already after "\r") becomes "\r\n".
inline std::u16string CrLfFromLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
        out += text[i];
    }
    return out;
}

// The layer's text to the desktop's: "\r\n" becomes "\n".
inline std::u16string LfFromCrLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        out += text[i];
    }
    return out;
}
