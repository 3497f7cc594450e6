// The program's resource section: FindResourceW and friends over the table
// g_resourceTable that the program defines, and LoadStringW over its string
// tables. Only numbered resources exist; a name given as text finds nothing.
#include <cstring>

#include "platform/winapi.h"

namespace {

bool SameType(LPCWSTR a, LPCWSTR b) {
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

const RESOURCEENTRY* Find(UINT id, LPCWSTR type) {
    for (const RESOURCEENTRY* e = g_resourceTable; e->type; e++)
        if (e->id == id && SameType(e->type, type)) return e;
    return nullptr;
}

}   // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type || !IS_INTRESOURCE(name)) return nullptr;
    return (HRSRC)Find((UINT)(UINT_PTR)name, type);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    return resource ? ((const RESOURCEENTRY*)resource)->data : nullptr;
}

LPVOID LockResource(HGLOBAL loaded) { return (LPVOID)loaded; }

DWORD SizeofResource(HMODULE module, HRSRC resource) { return resource ? ((const RESOURCEENTRY*)resource)->size : 0; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
    if (!buffer || capacity < 0) return 0;
    for (const RESOURCEENTRY* e = g_resourceTable; e->type; e++) {
        if (e->type != RT_STRING || !e->data) continue;
        for (const STRINGRESOURCE* s = (const STRINGRESOURCE*)e->data; s->text; s++) {
            if (s->id != id) continue;
            int length = 0;
            while (s->text[length]) length++;
            if (capacity == 0) {
                // The platform's convention: the buffer receives a pointer to the text.
                LPCWSTR text = s->text;
                std::memcpy(buffer, &text, sizeof text);
                return length;
            }
            int n = length < capacity - 1 ? length : capacity - 1;
            std::memcpy(buffer, s->text, (size_t)n * sizeof(WCHAR));
            buffer[n] = 0;
            return n;
        }
    }
    if (capacity > 0) buffer[0] = 0;
    return 0;
}
