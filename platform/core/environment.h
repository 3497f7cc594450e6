// The environment the programs read, as one table: each variable's name,
// which program reads it, the values it takes and a line of help. The
// programs read the environment only through EnvironmentValue, so the
// table is the whole list; --help prints it and the suite holds the README
// and the manual pages to it.
#pragma once

#include <string>

enum class EnvName {
    kVazuvevo2Host,
    kVazuvevo2Scale,
    kVazuvevo2Script,
    kVazuvevo2Registry,
    kVazuvevo2DeviceDir,
    kVazuvevo2ShotOnExit,
    kVazuvevo2A11yTiming,
    kDisplay,
    kWaylandDisplay,
    kDbusSessionBusAddress,
    kXdgConfigHome,
    kXdgStateHome,
    kXdgRuntimeDir,
    kXdgCacheHome,
    kTmpdir,
    kHome,
    kXdgActivationToken,
    kDesktopStartupId,
    kLcAll,
    kLcCtype,
    kLang,
    kXcursorTheme,
    kEditrc,
    kCount,
};

// Who reads a variable: a mask of these.
constexpr unsigned kReadByCalculator = 1;   // vazuvevo2
constexpr unsigned kReadByEval = 2;         // vazuvevo2-eval

struct EnvEntry {
    EnvName name;
    const char* variable;   // as the environment spells it
    unsigned readers;       // kReadBy... bits
    const char* values;     // the values it takes, in a few words
    const char* help;       // one line: what it does
};

// In EnvName's order, one entry for each.
extern const EnvEntry kEnvironment[static_cast<int>(EnvName::kCount)];

const EnvEntry& EnvironmentEntry(EnvName name);

// The variable's value, or null when it is unset. (Empty is a value: each
// reader says what it makes of it.)
const char* EnvironmentValue(EnvName name);

// The entries a reader (a kReadBy... mask) reads, as --help shows them:
// per entry its name and values on one line, then its help, wrapped to fit
// 80 columns.
std::string EnvironmentHelpText(unsigned readers);
