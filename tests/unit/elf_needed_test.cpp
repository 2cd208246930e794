// The DT_NEEDED names of ELF files made here byte by byte (an executable's
// header, a PT_LOAD and a PT_DYNAMIC segment, the dynamic entries and the
// string table), each spoiled in one way a file on disk may be: the names
// found, and every fault read as unreadable rather than past its bounds.
// Then the executables of processes through /proc.
#include <gtest/gtest.h>

#include <link.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/shared/linux/elf_needed.h"

namespace {

// Where the parts of a made file lie.
constexpr uint64_t BASE = 0x10000;        // the address the file is loaded at
constexpr uint64_t PROGRAMS_AT = sizeof(ElfW(Ehdr));
constexpr uint64_t LOAD_AT = PROGRAMS_AT;  // program header 0
constexpr uint64_t DYNAMIC_HEADER_AT = PROGRAMS_AT + sizeof(ElfW(Phdr));
constexpr uint64_t DYNAMIC_AT = 512;
constexpr uint64_t STRINGS_AT = 8192;

struct Made {
    std::vector<std::string> needed;
    uint32_t gap = 0;  // bytes of other strings before the last name
    bool dynamic = true;
};

using Bytes = std::vector<uint8_t>;

template <typename T>
T get(const Bytes& bytes, uint64_t at)
{
    T value;
    memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

template <typename T>
void put(Bytes* bytes, uint64_t at, const T& value)
{
    memcpy(bytes->data() + at, &value, sizeof value);
}

// An executable needing made.needed, in that order.
Bytes make(const Made& made)
{
    std::string strings(1, '\0');
    std::vector<uint64_t> offsets;
    for (size_t i = 0; i < made.needed.size(); i++) {
        if (i + 1 == made.needed.size())
            strings += std::string(made.gap, 'x') + (made.gap ? std::string(1, '\0') : "");
        offsets.push_back(strings.size());
        strings += made.needed[i] + std::string(1, '\0');
    }
    std::vector<ElfW(Dyn)> dynamic;
    for (uint64_t offset : offsets)
        dynamic.push_back({DT_NEEDED, {offset}});
    dynamic.push_back({DT_STRTAB, {BASE + STRINGS_AT}});
    dynamic.push_back({DT_STRSZ, {strings.size()}});
    dynamic.push_back({DT_NULL, {0}});

    Bytes bytes(STRINGS_AT + strings.size(), 0);
    ElfW(Ehdr) header{};
    memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_phoff = PROGRAMS_AT;
    header.e_phentsize = sizeof(ElfW(Phdr));
    header.e_phnum = made.dynamic ? 2 : 1;
    put(&bytes, 0, header);
    ElfW(Phdr) load{};
    load.p_type = PT_LOAD;
    load.p_vaddr = BASE;
    load.p_filesz = load.p_memsz = bytes.size();
    put(&bytes, LOAD_AT, load);
    ElfW(Phdr) dynamic_header{};
    dynamic_header.p_type = PT_DYNAMIC;
    dynamic_header.p_offset = DYNAMIC_AT;
    dynamic_header.p_vaddr = BASE + DYNAMIC_AT;
    dynamic_header.p_filesz = dynamic.size() * sizeof(ElfW(Dyn));
    if (made.dynamic)
        put(&bytes, DYNAMIC_HEADER_AT, dynamic_header);
    memcpy(bytes.data() + DYNAMIC_AT, dynamic.data(), dynamic.size() * sizeof(ElfW(Dyn)));
    memcpy(bytes.data() + STRINGS_AT, strings.data(), strings.size());
    return bytes;
}

// The dynamic entry with this tag.
uint64_t entry_at(const Bytes& bytes, int64_t tag)
{
    for (uint64_t at = DYNAMIC_AT;; at += sizeof(ElfW(Dyn)))
        if (get<ElfW(Dyn)>(bytes, at).d_tag == tag)
            return at;
}

const Made TYPICAL = {{"libwayland-server.so.0", "libwlroots-0.18.so", "libc.so.6"}};

struct ElfCase {
    const char* fault;
    Made made;
    void (*spoil)(Bytes* bytes);  // nullptr: as made
    ElfNeeded result;
    const char* name;  // found, or ""
};

const ElfCase ELF_CASES[] = {
    // what is found
    {"among others", TYPICAL, nullptr, ELF_NEEDED_FOUND, "libwlroots-0.18.so"},
    {"the first of two", {{"libwlroots.so.10", "libwlroots-0.20.so"}}, nullptr,
     ELF_NEEDED_FOUND, "libwlroots.so.10"},
    {"alone", {{"libwlroots-0.20.so"}}, nullptr, ELF_NEEDED_FOUND, "libwlroots-0.20.so"},
    {"a name far past the others: read on its own",
     {{"libc.so.6", "libwlroots-0.19.so"}, 6000}, nullptr, ELF_NEEDED_FOUND,
     "libwlroots-0.19.so"},
    // the window of names read at once is 4096 bytes from the first name
    // (offset 1): this one begins 8 bytes before its end
    {"a name across the end of the names read at once: read on its own",
     {{"libc.so.6", "libwlroots-0.19.so"}, 4077}, nullptr, ELF_NEEDED_FOUND,
     "libwlroots-0.19.so"},
    // what is not
    {"none starts so", {{"libwayland-server.so.0", "libc.so.6"}}, nullptr, ELF_NEEDED_NONE, ""},
    {"no needed library", {{}}, nullptr, ELF_NEEDED_NONE, ""},
    {"no dynamic segment: linked statically", {{"libwlroots-0.18.so"}, 0, false}, nullptr,
     ELF_NEEDED_NONE, ""},
    {"a name longer than the room",
     {{"libc.so.6", "libwlroots-" + std::string(ELF_NEEDED_NAME_ROOM, '9') + ".so"}}, nullptr,
     ELF_NEEDED_NONE, ""},
    {"only the prefix's start", {{"libwl.so.1"}}, nullptr, ELF_NEEDED_NONE, ""},
    // the header
    {"an empty file", TYPICAL, [](Bytes* bytes) { bytes->clear(); }, ELF_UNREADABLE, ""},
    {"cut inside the header", TYPICAL, [](Bytes* bytes) { bytes->resize(40); },
     ELF_UNREADABLE, ""},
    {"not ELF", TYPICAL, [](Bytes* bytes) { (*bytes)[1] = 'X'; }, ELF_UNREADABLE, ""},
    {"another class", TYPICAL,
     [](Bytes* bytes) { (*bytes)[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64; },
     ELF_UNREADABLE, ""},
    {"another byte order", TYPICAL, [](Bytes* bytes) { (*bytes)[EI_DATA] = ELFDATA2MSB; },
     ELF_UNREADABLE, ""},
    {"program headers of another size", TYPICAL,
     [](Bytes* bytes) {
         auto header = get<ElfW(Ehdr)>(*bytes, 0);
         header.e_phentsize = 40;
         put(bytes, 0, header);
     },
     ELF_UNREADABLE, ""},
    {"no program headers", TYPICAL,
     [](Bytes* bytes) {
         auto header = get<ElfW(Ehdr)>(*bytes, 0);
         header.e_phnum = 0;
         put(bytes, 0, header);
     },
     ELF_UNREADABLE, ""},
    {"more program headers than 64", TYPICAL,
     [](Bytes* bytes) {
         auto header = get<ElfW(Ehdr)>(*bytes, 0);
         header.e_phnum = 65;
         put(bytes, 0, header);
     },
     ELF_UNREADABLE, ""},
    {"program headers past the end", TYPICAL,
     [](Bytes* bytes) {
         auto header = get<ElfW(Ehdr)>(*bytes, 0);
         header.e_phoff = bytes->size() - 8;
         put(bytes, 0, header);
     },
     ELF_UNREADABLE, ""},
    {"program headers at an offset no file reaches", TYPICAL,
     [](Bytes* bytes) {
         auto header = get<ElfW(Ehdr)>(*bytes, 0);
         header.e_phoff = UINT64_MAX - 16;
         put(bytes, 0, header);
     },
     ELF_UNREADABLE, ""},
    // the dynamic section
    {"dynamic section past the end", TYPICAL,
     [](Bytes* bytes) {
         auto dynamic = get<ElfW(Phdr)>(*bytes, DYNAMIC_HEADER_AT);
         dynamic.p_offset = bytes->size();
         put(bytes, DYNAMIC_HEADER_AT, dynamic);
     },
     ELF_UNREADABLE, ""},
    {"dynamic section without its DT_NULL", TYPICAL,
     [](Bytes* bytes) { put(bytes, entry_at(*bytes, DT_NULL), ElfW(Dyn){DT_DEBUG, {0}}); },
     ELF_UNREADABLE, ""},
    {"dynamic section smaller than an entry", TYPICAL,
     [](Bytes* bytes) {
         auto dynamic = get<ElfW(Phdr)>(*bytes, DYNAMIC_HEADER_AT);
         dynamic.p_filesz = 8;
         put(bytes, DYNAMIC_HEADER_AT, dynamic);
     },
     ELF_UNREADABLE, ""},
    {"more needed names than 128", {std::vector<std::string>(129, "libc.so.6")}, nullptr,
     ELF_UNREADABLE, ""},
    // the string table
    {"no DT_STRTAB", TYPICAL,
     [](Bytes* bytes) { put(bytes, entry_at(*bytes, DT_STRTAB), ElfW(Dyn){DT_DEBUG, {0}}); },
     ELF_UNREADABLE, ""},
    {"no DT_STRSZ", TYPICAL,
     [](Bytes* bytes) { put(bytes, entry_at(*bytes, DT_STRSZ), ElfW(Dyn){DT_DEBUG, {0}}); },
     ELF_UNREADABLE, ""},
    {"DT_STRTAB outside every loaded segment", TYPICAL,
     [](Bytes* bytes) {
         put(bytes, entry_at(*bytes, DT_STRTAB), ElfW(Dyn){DT_STRTAB, {BASE / 2}});
     },
     ELF_UNREADABLE, ""},
    {"string table larger than any file", TYPICAL,
     [](Bytes* bytes) {
         put(bytes, entry_at(*bytes, DT_STRSZ), ElfW(Dyn){DT_STRSZ, {UINT64_MAX / 2}});
     },
     ELF_UNREADABLE, ""},
    {"string table running past its segment's bytes in the file", TYPICAL,
     [](Bytes* bytes) {
         auto load = get<ElfW(Phdr)>(*bytes, LOAD_AT);
         load.p_filesz = STRINGS_AT + 4;
         put(bytes, LOAD_AT, load);
     },
     ELF_UNREADABLE, ""},
    {"a name past the string table", TYPICAL,
     [](Bytes* bytes) {
         auto strsz = get<ElfW(Dyn)>(*bytes, entry_at(*bytes, DT_STRSZ));
         put(bytes, entry_at(*bytes, DT_NEEDED), ElfW(Dyn){DT_NEEDED, {strsz.d_un.d_val}});
     },
     ELF_UNREADABLE, ""},
    // a string table that claims the whole address space, its segment at
    // its start: a name's offset within the room's size of the top must
    // not wrap past the names read at once
    {"a name at an offset near the top of a table that claims all", TYPICAL,
     [](Bytes* bytes) {
         bytes->resize(STRINGS_AT + 2 * 4096);
         auto load = get<ElfW(Phdr)>(*bytes, LOAD_AT);
         load.p_offset = STRINGS_AT;
         load.p_vaddr = BASE + STRINGS_AT;
         load.p_filesz = load.p_memsz = UINT64_MAX;
         put(bytes, LOAD_AT, load);
         put(bytes, entry_at(*bytes, DT_STRSZ), ElfW(Dyn){DT_STRSZ, {UINT64_MAX}});
         put(bytes, entry_at(*bytes, DT_NEEDED) + sizeof(ElfW(Dyn)),
             ElfW(Dyn){DT_NEEDED, {UINT64_MAX - 8}});
     },
     ELF_UNREADABLE, ""},
    // the segment's file offset plus the table's place in it wraps round
    // to where the names lie: no file holds a segment there
    {"a string table at a file offset that wraps", TYPICAL,
     [](Bytes* bytes) {
         constexpr uint64_t below = 0x10000;  // the segment starts so far before the table
         auto load = get<ElfW(Phdr)>(*bytes, LOAD_AT);
         load.p_vaddr = BASE + STRINGS_AT - below;
         load.p_offset = STRINGS_AT - below;  // wraps
         load.p_filesz = load.p_memsz = bytes->size() + below;
         put(bytes, LOAD_AT, load);
     },
     ELF_UNREADABLE, ""},
    // the same table placed 4096 bytes further on in the file: a name's
    // offset that adds to the table's place wraps round to the name made
    {"a name at an offset that wraps to another in the file", TYPICAL,
     [](Bytes* bytes) {
         bytes->resize(STRINGS_AT + 3 * 4096);
         auto load = get<ElfW(Phdr)>(*bytes, LOAD_AT);
         load.p_offset = STRINGS_AT + 4096;
         load.p_vaddr = BASE + STRINGS_AT;
         load.p_filesz = load.p_memsz = UINT64_MAX;
         put(bytes, LOAD_AT, load);
         put(bytes, entry_at(*bytes, DT_STRSZ), ElfW(Dyn){DT_STRSZ, {UINT64_MAX}});
         uint64_t at = entry_at(*bytes, DT_NEEDED) + sizeof(ElfW(Dyn));
         uint64_t name = get<ElfW(Dyn)>(*bytes, at).d_un.d_val;  // libwlroots-0.18.so
         put(bytes, at, ElfW(Dyn){DT_NEEDED, {name - 4096}});
     },
     ELF_UNREADABLE, ""},
    {"a name that runs to the table's end unterminated", {{"libwlroots-0.18.so"}},
     [](Bytes* bytes) { bytes->back() = 'x'; }, ELF_NEEDED_NONE, ""},
    {"file cut inside the names", TYPICAL, [](Bytes* bytes) { bytes->resize(STRINGS_AT + 4); },
     ELF_UNREADABLE, ""},
    {"file cut before a far name", {{"libc.so.6", "libwlroots-0.19.so"}, 6000},
     [](Bytes* bytes) { bytes->resize(bytes->size() - 8); }, ELF_UNREADABLE, ""},
};

int file_of(const Bytes& bytes)
{
    int fd = memfd_create("elf-needed-test", MFD_CLOEXEC);
    if (fd >= 0 && !bytes.empty() &&
        write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(ElfNeeded, MadeFiles)
{
    for (const ElfCase& row : ELF_CASES) {
        Bytes bytes = make(row.made);
        if (row.spoil)
            row.spoil(&bytes);
        int fd = file_of(bytes);
        ASSERT_GE(fd, 0) << row.fault;
        char name[ELF_NEEDED_NAME_ROOM];
        memset(name, 'z', sizeof name);
        EXPECT_EQ(elf_needed_find(fd, "libwlroots", name, INT64_MAX), row.result) << row.fault;
        EXPECT_STREQ(name, row.name) << row.fault;
        close(fd);
    }
}

// A deadline that has passed reads nothing.
TEST(ElfNeeded, DeadlinePassed)
{
    int fd = file_of(make(TYPICAL));
    ASSERT_GE(fd, 0);
    char name[ELF_NEEDED_NAME_ROOM];
    EXPECT_EQ(elf_needed_find(fd, "libwlroots", name, 0), ELF_UNREADABLE);
    close(fd);
}

// The executable this test runs, which needs the C library; and processes
// that have none to be read.
TEST(ElfNeeded, Processes)
{
    char name[ELF_NEEDED_NAME_ROOM];
    EXPECT_EQ(process_needed_find(uint32_t(getpid()), "libc.so", name, INT64_MAX),
              ELF_NEEDED_FOUND);
    EXPECT_STREQ(name, "libc.so.6");
    EXPECT_EQ(process_needed_find(uint32_t(getpid()), "libwlroots", name, INT64_MAX),
              ELF_NEEDED_NONE);
    EXPECT_EQ(process_needed_find(0, "libc.so", name, INT64_MAX), ELF_UNREADABLE) << "pid 0";
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    EXPECT_EQ(process_needed_find(uint32_t(gone), "libc.so", name, INT64_MAX), ELF_UNREADABLE)
        << "a process that has ended";
}

}  // namespace
