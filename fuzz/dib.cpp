// Arbitrary bytes as a .bmp file through SHLoadDIBitmap; a bitmap that loads
// is selected into a memory context and copied and inverted onto another,
// as the keyboard uses its bitmap, then copied with another operation and
// drawn on (a 1-bit picture is made 32-bit by that).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/winapi.h"

namespace {

// Empty until the first input has run; after that, every input in the process rewrites this one
// file.
std::string g_path;
std::u16string g_widePath;

void MakeTempFile() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_dib.XXXXXX";
    // mkstemp fills in the X's within pattern itself, so pattern holds the real name afterwards.
    int fd = mkstemp(pattern.data());
    if (fd < 0) abort();
    close(fd);
    g_path = pattern;
    g_widePath.assign(g_path.begin(), g_path.end());
    // Registered after g_path was constructed, so it runs before that string is destroyed.
    atexit([] { unlink(g_path.c_str()); });
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_path.empty()) MakeTempFile();
    FILE* f = fopen(g_path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    HBITMAP bitmap = SHLoadDIBitmap(g_widePath.c_str());
    if (!bitmap) return 0;
    BITMAP info = {};
    if (GetObjectW(bitmap, sizeof info, &info) != (int)sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0 ||
        info.bmWidth > 4096 || info.bmHeight > 4096)
        abort();
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, bitmap);
    HDC dest = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(dest, 240, 240);
    HGDIOBJ destPrevious = SelectObject(dest, canvas);
    BitBlt(dest, 0, 0, 240, 120, source, 0, 120, SRCCOPY);
    BitBlt(dest, -3, -3, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    BitBlt(dest, 8, 0, 32, 20, nullptr, 0, 0, DSTINVERT);
    volatile COLORREF sink = GetPixel(source, info.bmWidth - 1, info.bmHeight - 1);
    BitBlt(dest, 5, 3, 37, 19, source, 3, 1, SRCINVERT);
    PatBlt(source, 1, 1, 5, 5, DSTINVERT);
    sink = GetPixel(source, info.bmWidth - 1, info.bmHeight - 1);
    (void)sink;
    SelectObject(dest, destPrevious);
    DeleteObject(canvas);
    DeleteDC(dest);
    if (DeleteObject(bitmap)) abort();   // still selected: must be refused
    SelectObject(source, previous);
    DeleteDC(source);
    if (!DeleteObject(bitmap)) abort();
    return 0;
}
