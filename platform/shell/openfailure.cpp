// What a document or address that could not be opened shows: one line on
// standard error and a message box over the program's main window, titled
// as the window is, naming the file as it lies on disk (the resolved
// device path) or the address. ShellExecuteEx reports here what it could
// not start; the desktop host reports an opener that failed soon after it
// started. Once the main window is gone only the line is written.
#include <cstdio>
#include <string>

#include "platform/core/hosttext.h"
#include "platform/host_seam.h"
#include "platform/shell/shellpieces.h"

namespace {

constexpr int kCaptionSize = 100;

}   // namespace

void ShellOpenFailed(const std::string& target) {
    std::fprintf(stderr, "vazuvevo2: cannot open %s\n", target.c_str());
    HWND owner = ProgramMainWindow();
    if (!owner || !IsWindow(owner)) return;
    WCHAR caption[kCaptionSize] = {};
    GetWindowTextW(owner, caption, kCaptionSize);
    std::u16string text = u"cannot open " + Utf16FromUtf8(target);
    MessageBoxW(owner, text.c_str(), caption, MB_OK);
}
