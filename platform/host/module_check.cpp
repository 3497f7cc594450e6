// The check of a desktop module's file before it is loaded
// (module_check.h): its ELF header and program headers, read from the
// file's opening, against the file's size. Every field is outside input:
// each offset is compared with the size before it is added to anything.
#include "platform/host/module_check.h"

#include <elf.h>
#include <errno.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstring>

namespace {

// The ELF machine code of the machine the program was built for.
#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr unsigned kMachine = EM_S390;
#elif defined(__mips__)
constexpr unsigned kMachine = EM_MIPS;
#elif defined(__loongarch__)
constexpr unsigned kMachine = 258;   // EM_LOONGARCH
#else
#error "the ELF machine code of this machine is not known here"
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);

// Whether [offset, offset + size) lies inside a file of fileSize bytes,
// without overflow.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

}   // namespace

const char* ModuleCheckHead(const unsigned char* head, size_t headSize, uint64_t fileSize) {
    assert(headSize <= fileSize);
    assert(headSize == fileSize || headSize >= kModuleHeadSize);
    if (fileSize == 0) return "empty";
    if (headSize < SELFMAG || std::memcmp(head, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (headSize < sizeof(Ehdr)) return "cut short inside its ELF header";
    if (head[EI_CLASS] != kClass) return "an ELF file of another word size";
    if (head[EI_DATA] != kData) return "an ELF file of another byte order";
    Ehdr ehdr;
    std::memcpy(&ehdr, head, sizeof ehdr);
    if (ehdr.e_machine != kMachine) return "an ELF file for another machine";
    if (ehdr.e_type != ET_DYN) return "not a shared library";
    if (ehdr.e_phentsize != sizeof(Phdr) || ehdr.e_phnum == 0 || ehdr.e_phnum == PN_XNUM)
        return "its program headers are malformed";
    uint64_t tableSize = uint64_t(ehdr.e_phnum) * sizeof(Phdr);
    if (!Inside(ehdr.e_phoff, tableSize, fileSize)) return "cut short inside its program headers";
    if (!Inside(ehdr.e_phoff, tableSize, headSize)) return "its program headers lie far from its start";
    bool loads = false;
    for (unsigned i = 0; i < ehdr.e_phnum; ++i) {
        Phdr phdr;
        std::memcpy(&phdr, head + ehdr.e_phoff + i * sizeof(Phdr), sizeof phdr);
        if (phdr.p_type != PT_LOAD) continue;
        if (!Inside(phdr.p_offset, phdr.p_filesz, fileSize)) return "cut short inside a loadable segment";
        loads = true;
    }
    return loads ? nullptr : "it has no loadable segment";
}

const char* ModuleCheckFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return "it cannot be examined";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    unsigned char head[kModuleHeadSize];
    size_t want = fileSize < kModuleHeadSize ? static_cast<size_t>(fileSize) : kModuleHeadSize;
    size_t got = 0;
    while (got < want) {
        ssize_t n = pread(fd, head + got, want - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "it cannot be read";
        got += static_cast<size_t>(n);
    }
    return ModuleCheckHead(head, got, fileSize);
}
