// The check a desktop module's file passes before it is loaded
// (module_load.cpp): a regular file holding an ELF shared object of this
// machine whose loadable segments lie inside the file. The loader maps
// each segment from the file; one that reaches past the file's end is
// mapped all the same, and the first touch of its missing pages kills the
// program with SIGBUS, before anything can be said.
#pragma once

#include <cstddef>
#include <cstdint>

// How much of a file's opening the check reads: the ELF header and the
// program headers lie within it (the linkers put the headers right after
// the ELF header).
constexpr size_t kModuleHeadSize = 4096;

// Null when HEAD, the first headSize bytes of a file of fileSize bytes
// (all of it, or kModuleHeadSize of it), opens an ELF shared object of this
// machine's class, byte order and machine whose program headers, and whose
// loadable segments, lie inside the file. Else why not, as a phrase for
// "the desktop module PATH is damaged (WHY)".
const char* ModuleCheckHead(const unsigned char* head, size_t headSize, uint64_t fileSize);

// The same for an open file: a regular file (else why not), its opening
// read with pread.
const char* ModuleCheckFile(int fd);
