// Names: LookupSymbol turns a name into a symbol id whose range says what
// it is (kSymbolUnknown, variable, function, constant: see eval.h). Also owns the VariableStore and the ConstantTable.
//
// A one-character name is always a variable, slot (code AND 31) - 1, so
// upper and lower case share a slot and "$" is "d"; "@" gives 0, unknown.
// Longer names are looked up in the FunctionTable without regard to case.
#include <bit>

#include "eval/evalinternal.h"

namespace {

// 32 slots of 8 bytes, slot 0 first, each in the machine's little-endian
// order: exactly the 256 bytes the settings save and load.
double g_variables[kVariableCount];

}   // namespace

const double ConstantTable[kConstantCount] = {
    std::bit_cast<double>(0x400921FB54442D18ull),   // pi
};

double* VariableSlot(int slot) { return &g_variables[slot & (kVariableCount - 1)]; }

unsigned char* GetVariableStore() { return reinterpret_cast<unsigned char*>(g_variables); }

// Walks both texts while the table name's character is not NUL and equals
// the read character OR 0x20. Table names are lower-case letters and
// digits, so letters compare without case and digits exactly; a name with
// "$", "@" or "_" matches nothing.
int MatchName(const char* name, const char* tableName) {
    while (*tableName != 0 && *tableName == (*name | 0x20)) {
        ++name;
        ++tableName;
    }
    return static_cast<unsigned char>(*name) - static_cast<unsigned char>(*tableName);
}

uint16_t LookupSymbol(const char* name) {
    if (name[0] != 0 && name[1] == 0) return static_cast<uint16_t>(static_cast<unsigned char>(name[0]) & 31);
    for (const FunctionDef* row = FunctionTable; row->name != nullptr; ++row) {
        if (MatchName(name, row->name) == 0) return row->id;
    }
    return kSymbolUnknown;
}
