// Names: LookupSymbol turns a name into a symbol id whose range says what
// it is (kSymbolUnknown, variable, function, constant: see eval.h). Also owns the VariableStore and the ConstantTable.
//
// A one-character name is always a variable, slot (code AND 31) - 1, so
// upper and lower case share a slot and "$" is "d"; "@" gives 0, unknown.
// Longer names are looked up in the FunctionTable without regard to case,
// through an index of whole-name keys derived from it.
#include <bit>
#include <cassert>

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

namespace {

// A name of up to 8 characters as one number, each character OR 0x20 in
// turn from the lowest byte; 0 for a longer name. Two names have the same
// key exactly when MatchName finds them equal: table names are lower-case
// letters and digits, and no other identifier character ORed with 0x20
// gives one of those.
constexpr int kKeyCharacters = 8;

uint64_t NameKey(const char* name) {
    uint64_t key = 0;
    for (int i = 0; name[i] != 0; ++i) {
        if (i == kKeyCharacters) return 0;
        key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i]) | 0x20) << (8 * i);
    }
    return key;
}

// The FunctionTable's names by key, an open-addressed table built on first
// use: a lookup hashes the name once and compares whole keys, never text.
constexpr int kSlotBits = 6;
constexpr int kSlotCount = 1 << kSlotBits;   // more than twice the table's rows

struct SymbolSlot {
    uint64_t key;   // 0: empty
    uint16_t id;
};

struct SymbolIndex {
    SymbolSlot slots[kSlotCount];
};

unsigned SlotOf(uint64_t key) { return static_cast<unsigned>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)); }

SymbolIndex BuildSymbolIndex() {
    SymbolIndex index{};
    int rows = 0;
    for (const FunctionDef* row = FunctionTable; row->name != nullptr; ++row, ++rows) {
        uint64_t key = NameKey(row->name);
        assert(key != 0);
        unsigned slot = SlotOf(key);
        while (index.slots[slot].key != 0) {
            assert(index.slots[slot].key != key);   // no name twice
            slot = (slot + 1) & (kSlotCount - 1);
        }
        index.slots[slot] = {key, row->id};
    }
    assert(2 * rows <= kSlotCount);
    return index;
}

}   // namespace

uint16_t LookupSymbol(const char* name) {
    if (name[0] != 0 && name[1] == 0) return static_cast<uint16_t>(static_cast<unsigned char>(name[0]) & 31);
    static const SymbolIndex index = BuildSymbolIndex();
    uint64_t key = NameKey(name);
    if (key == 0) return 0;
    for (unsigned slot = SlotOf(key); index.slots[slot].key != 0; slot = (slot + 1) & (kSlotCount - 1)) {
        if (index.slots[slot].key == key) return index.slots[slot].id;
    }
    return kSymbolUnknown;
}
