// The program's name for its messages (program_name.h).
#include "platform/core/program_name.h"

#include <cassert>

namespace {

const char* g_programName = "vazuvevo2";

}   // namespace

const char* ProgramName() { return g_programName; }

void SetProgramName(const char* name) {
    assert(name != nullptr && name[0] != 0);
    g_programName = name;
}
