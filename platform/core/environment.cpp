// The environment's table and its one accessor (environment.h). This is the
// only file of the programs that calls getenv.
#include "platform/core/environment.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kBoth = kReadByCalculator | kReadByEval;

constexpr int kNameColumn = 2;
constexpr int kValuesColumn = 28;
constexpr int kHelpColumn = 6;
constexpr int kLineWidth = 79;

}   // namespace

// clang-format off
const EnvEntry kEnvironment[static_cast<int>(EnvName::kCount)] = {
    {EnvName::kVazuvevo2Host, "VAZUVEVO2_HOST", kReadByCalculator, "x11, wayland or headless",
     "the window on X11 or on Wayland, or none: headless, driven by a script; unset or empty: Wayland when "
     "$WAYLAND_DISPLAY answers, else X11 when $DISPLAY is set"},
    {EnvName::kVazuvevo2Scale, "VAZUVEVO2_SCALE", kReadByCalculator, "1 to 8",
     "the window's scale at start (else the scale last resized to, else the desktop's), reduced to the largest "
     "that fits the desktop; the headless screen's scale (else 1)"},
    {EnvName::kVazuvevo2Script, "VAZUVEVO2_SCRIPT", kReadByCalculator, "a file",
     "the headless host's script (else standard input)"},
    {EnvName::kVazuvevo2Registry, "VAZUVEVO2_REGISTRY", kBoth, "a file",
     "the registry file (else $XDG_CONFIG_HOME/vazuvevo2/registry.reg); vazuvevo2-eval reads it only with "
     "--registry"},
    {EnvName::kVazuvevo2DeviceDir, "VAZUVEVO2_DEVICE_DIR", kReadByCalculator, "a folder",
     "the device folder, where the manual lies (else share/vazuvevo2/device beside the program's own folder)"},
    {EnvName::kVazuvevo2ShotOnExit, "VAZUVEVO2_SHOT_ON_EXIT", kReadByCalculator, "a file",
     "the desktop window's picture is written there as a PNG file as the window closes"},
    {EnvName::kVazuvevo2A11yTiming, "VAZUVEVO2_A11Y_TIMING", kReadByCalculator, "any value",
     "when set, one line on standard error says how long the accessibility module took to load"},
    {EnvName::kDisplay, "DISPLAY", kReadByCalculator, "an X display name",
     "the X server the window opens on"},
    {EnvName::kWaylandDisplay, "WAYLAND_DISPLAY", kReadByCalculator, "a socket name or path",
     "the Wayland compositor the window opens on (a name is in $XDG_RUNTIME_DIR)"},
    {EnvName::kDbusSessionBusAddress, "DBUS_SESSION_BUS_ADDRESS", kReadByCalculator, "a D-Bus address",
     "the session bus asked whether accessibility is on, for screen readers through AT-SPI (else "
     "$XDG_RUNTIME_DIR/bus, else none is asked)"},
    {EnvName::kXdgConfigHome, "XDG_CONFIG_HOME", kBoth, "an absolute path",
     "the folder of vazuvevo2/registry.reg (else ~/.config)"},
    {EnvName::kXdgStateHome, "XDG_STATE_HOME", kBoth, "an absolute path",
     "the folder of vazuvevo2/, what is kept between runs apart from the settings: the window's scale, the "
     "evaluator's line history (else ~/.local/state)"},
    {EnvName::kXdgRuntimeDir, "XDG_RUNTIME_DIR", kReadByCalculator, "an absolute path",
     "the single-instance lock's first choice: vazuvevo2/ in it, when the folder is the user's own and "
     "private; also where a $WAYLAND_DISPLAY name and the session bus lie"},
    {EnvName::kXdgCacheHome, "XDG_CACHE_HOME", kReadByCalculator, "an absolute path",
     "the single-instance lock's second choice: vazuvevo2/ in it (else in ~/.cache)"},
    {EnvName::kTmpdir, "TMPDIR", kReadByCalculator, "an absolute path",
     "the single-instance lock's last choice: vazuvevo2-UID/ in it (else in /tmp)"},
    {EnvName::kHome, "HOME", kBoth, "an absolute path",
     "the home folder, below which ~/.config, ~/.local/state, ~/.cache and ~/.editrc lie (else the password "
     "database's)"},
    {EnvName::kXdgActivationToken, "XDG_ACTIVATION_TOKEN", kReadByCalculator, "a token",
     "on Wayland, the token the desktop gave to raise the window with; read at start and unset"},
    {EnvName::kDesktopStartupId, "DESKTOP_STARTUP_ID", kReadByCalculator, "a startup id",
     "on X11, the startup notification's id, ended once the window shows; read at start and unset"},
    {EnvName::kLcAll, "LC_ALL", kReadByCalculator, "a locale name",
     "the locale of the keyboard's Compose sequences"},
    {EnvName::kLcCtype, "LC_CTYPE", kReadByCalculator, "a locale name",
     "the locale of the Compose sequences when $LC_ALL is unset or empty"},
    {EnvName::kLang, "LANG", kReadByCalculator, "a locale name",
     "the locale of the Compose sequences when $LC_ALL and $LC_CTYPE are unset or empty (else C)"},
    {EnvName::kXcursorTheme, "XCURSOR_THEME", kReadByCalculator, "a cursor theme name",
     "on Wayland, the pointer's cursor theme (else the default theme)"},
    {EnvName::kEditrc, "EDITRC", kReadByEval, "a file",
     "at a terminal, libedit's bindings and settings, read in place of ~/.editrc"},
};
// clang-format on

namespace {

void Pad(std::string* text, size_t column) {
    size_t lineStart = text->rfind('\n');
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    size_t at = text->size() - lineStart;
    text->append(at < column ? column - at : 1, ' ');
}

// words from column kHelpColumn, broken at spaces to fit kLineWidth.
void AppendWrapped(std::string* text, const char* words) {
    int column = kHelpColumn;
    text->append(kHelpColumn, ' ');
    while (*words) {
        size_t length = std::strcspn(words, " ");
        if (column > kHelpColumn && column + 1 + static_cast<int>(length) > kLineWidth) {
            text->append("\n");
            text->append(kHelpColumn, ' ');
            column = kHelpColumn;
        } else if (column > kHelpColumn) {
            text->append(" ");
            column++;
        }
        text->append(words, length);
        column += static_cast<int>(length);
        words += length;
        while (*words == ' ') words++;
    }
    text->append("\n");
}

}   // namespace

const EnvEntry& EnvironmentEntry(EnvName name) {
    int i = static_cast<int>(name);
    assert(i >= 0 && i < static_cast<int>(EnvName::kCount));
    assert(kEnvironment[i].name == name);   // the table keeps EnvName's order
    return kEnvironment[i];
}

const char* EnvironmentValue(EnvName name) { return std::getenv(EnvironmentEntry(name).variable); }

std::string EnvironmentHelpText(unsigned readers) {
    std::string text;
    for (const EnvEntry& e : kEnvironment) {
        if ((e.readers & readers) == 0) continue;
        text.append(kNameColumn, ' ');
        text += e.variable;
        Pad(&text, kValuesColumn);
        text += e.values;
        text += "\n";
        AppendWrapped(&text, e.help);
    }
    return text;
}
