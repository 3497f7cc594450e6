// The check a desktop module passes before it is loaded: a small shared
// object's headers built here, each damage in turn, at the edges of the
// file's size; the real modules whole and cut short; and what an open file
// other than a regular one is.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/module_check.h"

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);

// A shared object of this machine: its ELF header, then three program
// headers (two loadable segments and the dynamic one) and 8 KiB of file.
struct Image {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(8192);
    uint64_t fileSize = 8192;

    Ehdr Header() const {
        Ehdr e;
        std::memcpy(&e, bytes.data(), sizeof e);
        return e;
    }
    void SetHeader(const Ehdr& e) { std::memcpy(bytes.data(), &e, sizeof e); }
    Phdr Segment(int i) const {
        Phdr p;
        std::memcpy(&p, bytes.data() + Header().e_phoff + i * sizeof(Phdr), sizeof p);
        return p;
    }
    void SetSegment(int i, const Phdr& p) {
        std::memcpy(bytes.data() + Header().e_phoff + i * sizeof(Phdr), &p, sizeof p);
    }
};

Image Valid() {
    Image image;
    Ehdr e{};
    std::memcpy(e.e_ident, ELFMAG, SELFMAG);
    e.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    e.e_ident[EI_DATA] = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    e.e_ident[EI_VERSION] = EV_CURRENT;
    e.e_type = ET_DYN;
    // The machine is the one a library of this system names.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    Ehdr own;
    self.read(reinterpret_cast<char*>(&own), sizeof own);
    e.e_machine = own.e_machine;
    e.e_version = EV_CURRENT;
    e.e_phoff = sizeof(Ehdr);
    e.e_ehsize = sizeof(Ehdr);
    e.e_phentsize = sizeof(Phdr);
    e.e_phnum = 3;
    image.SetHeader(e);
    Phdr text{};
    text.p_type = PT_LOAD;
    text.p_offset = 0;
    text.p_filesz = text.p_memsz = 4096;
    image.SetSegment(0, text);
    Phdr data{};
    data.p_type = PT_LOAD;
    data.p_offset = 4096;
    data.p_filesz = 4096;   // to the file's last byte
    data.p_memsz = 12288;
    image.SetSegment(1, data);
    Phdr dynamic{};
    dynamic.p_type = PT_DYNAMIC;
    dynamic.p_offset = 5000;
    dynamic.p_filesz = 400;
    image.SetSegment(2, dynamic);
    return image;
}

const char* Check(const Image& image) {
    uint64_t head = image.fileSize < kModuleHeadSize ? image.fileSize : kModuleHeadSize;
    return ModuleCheckHead(image.bytes.data(), head, image.fileSize);
}

struct Case {
    const char* name;
    void (*damage)(Image&);
    const char* reason;   // null: accepted
};

constexpr uint64_t kHuge = ~uint64_t(0) - 8;

const Case kCases[] = {
    {"whole", [](Image&) {}, nullptr},
    {"empty", [](Image& m) { m.fileSize = 0; }, "empty"},
    {"three bytes of the magic", [](Image& m) { m.fileSize = 3; }, "not an ELF file"},
    {"another magic", [](Image& m) { m.bytes[1] = 'e'; }, "not an ELF file"},
    {"cut inside the ELF header", [](Image& m) { m.fileSize = sizeof(Ehdr) - 1; }, "cut short inside its ELF header"},
    {"another word size", [](Image& m) { m.bytes[EI_CLASS] ^= ELFCLASS32 ^ ELFCLASS64; },
     "an ELF file of another word size"},
    {"another byte order", [](Image& m) { m.bytes[EI_DATA] ^= ELFDATA2LSB ^ ELFDATA2MSB; },
     "an ELF file of another byte order"},
    {"another machine",
     [](Image& m) {
         Ehdr e = m.Header();
         e.e_machine = EM_NONE;
         m.SetHeader(e);
     },
     "an ELF file for another machine"},
    {"an executable",
     [](Image& m) {
         Ehdr e = m.Header();
         e.e_type = ET_EXEC;
         m.SetHeader(e);
     },
     "not a shared library"},
    {"program headers of another size",
     [](Image& m) {
         Ehdr e = m.Header();
         e.e_phentsize = sizeof(Phdr) - 4;
         m.SetHeader(e);
     },
     "its program headers are malformed"},
    {"no program headers",
     [](Image& m) {
         Ehdr e = m.Header();
         e.e_phnum = 0;
         m.SetHeader(e);
     },
     "its program headers are malformed"},
    {"the count in a section header",
     [](Image& m) {
         Ehdr e = m.Header();
         e.e_phnum = PN_XNUM;
         m.SetHeader(e);
     },
     "its program headers are malformed"},
    {"cut inside the program headers", [](Image& m) { m.fileSize = sizeof(Ehdr) + 2 * sizeof(Phdr); },
     "cut short inside its program headers"},
    {"program headers past the end",
     [](Image& m) {
         Ehdr e = m.Header();
         e.e_phoff = 8192 - sizeof(Phdr);
         m.SetHeader(e);
     },
     "cut short inside its program headers"},
    {"program headers at an offset that overflows",
     [](Image& m) {
         Ehdr e = m.Header();
         e.e_phoff = kHuge;
         m.SetHeader(e);
     },
     "cut short inside its program headers"},
    {"program headers far from the start",
     [](Image& m) {
         Phdr p[3] = {m.Segment(0), m.Segment(1), m.Segment(2)};
         Ehdr e = m.Header();
         e.e_phoff = 6000;
         m.SetHeader(e);
         for (int i = 0; i < 3; ++i) m.SetSegment(i, p[i]);
     },
     "its program headers lie far from its start"},
    {"cut one byte short of the last segment", [](Image& m) { m.fileSize = 8191; },
     "cut short inside a loadable segment"},
    {"cut at 4 KiB", [](Image& m) { m.fileSize = 4096; }, "cut short inside a loadable segment"},
    {"a segment past the end",
     [](Image& m) {
         Phdr p = m.Segment(0);
         p.p_offset = 8192;
         p.p_filesz = 1;
         m.SetSegment(0, p);
     },
     "cut short inside a loadable segment"},
    {"a segment whose end overflows",
     [](Image& m) {
         Phdr p = m.Segment(1);
         p.p_filesz = kHuge;
         m.SetSegment(1, p);
     },
     "cut short inside a loadable segment"},
    {"an empty segment at the end",
     [](Image& m) {
         Phdr p = m.Segment(1);
         p.p_offset = 8192;
         p.p_filesz = 0;
         m.SetSegment(1, p);
     },
     nullptr},
    {"the dynamic segment past the end (read through a loadable one)",
     [](Image& m) {
         Phdr p = m.Segment(2);
         p.p_offset = kHuge;
         m.SetSegment(2, p);
     },
     nullptr},
    {"no loadable segment",
     [](Image& m) {
         for (int i = 0; i < 2; ++i) {
             Phdr p = m.Segment(i);
             p.p_type = PT_NOTE;
             m.SetSegment(i, p);
         }
     },
     "it has no loadable segment"},
};

TEST(ModuleCheck, EachDamageOfTheHeaders) {
    for (const Case& c : kCases) {
        Image image = Valid();
        c.damage(image);
        const char* got = Check(image);
        EXPECT_STREQ(got, c.reason) << c.name;
    }
}

std::vector<unsigned char> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The modules as built, and another library of the system: accepted whole,
// and cut short at sizes inside their loadable part (the accessibility
// module's ends before 64 KiB, its debug information after it).
TEST(ModuleCheck, RealLibrariesWholeAndCut) {
    void* libm = dlopen("libm.so.6", RTLD_LAZY);
    link_map* map = nullptr;
    ASSERT_TRUE(libm && dlinfo(libm, RTLD_DI_LINKMAP, &map) == 0 && map);
    std::string libmPath = map->l_name;
    const struct {
        const char* path;
        size_t loadable;   // below the end of its last loadable segment
    } kLibraries[] = {{VZ_X11_MODULE, 65536}, {VZ_A11Y_MODULE, 16384}, {libmPath.c_str(), 65536}};
    for (auto [path, loadable] : kLibraries) {
        std::vector<unsigned char> file = ReadFile(path);
        ASSERT_GT(file.size(), loadable) << path;
        EXPECT_EQ(ModuleCheckHead(file.data(), kModuleHeadSize, file.size()), nullptr) << path;
        for (size_t cut = 1024; cut <= loadable; cut *= 4) {
            size_t head = cut < kModuleHeadSize ? cut : kModuleHeadSize;
            EXPECT_STREQ(ModuleCheckHead(file.data(), head, cut), "cut short inside a loadable segment")
                << path << " cut at " << cut;
        }
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path;
        EXPECT_EQ(ModuleCheckFile(fd), nullptr) << path;
        close(fd);
    }
}

TEST(ModuleCheck, FilesThatAreNotRegular) {
    int folder = open("/tmp", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_STREQ(ModuleCheckFile(folder), "a folder");
    close(folder);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_STREQ(ModuleCheckFile(pipeFds[0]), "not a regular file");
    close(pipeFds[0]);
    close(pipeFds[1]);
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    EXPECT_STREQ(ModuleCheckFile(null), "not a regular file");
    close(null);
}

}   // namespace
