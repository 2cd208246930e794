// Reads the DT_NEEDED names of an ELF file: its header, its program headers,
// the PT_DYNAMIC segment, and the names in the string table that DT_STRTAB
// places through the PT_LOAD segment holding it. Start at elf_needed_find.
#include "platform/shared/linux/elf_needed.h"

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/shared/posix/monotonic_clock.h"

namespace {

// The bounds of every read; a real executable needs a fraction of each
// (a dozen program headers, some forty dynamic entries, twenty names that
// lie together in a few hundred bytes).
constexpr uint32_t PROGRAM_HEADERS_MAX = 64;
constexpr uint32_t DYNAMIC_MAX = 256;
constexpr uint32_t NEEDED_MAX = 128;
constexpr uint32_t NAMES_ROOM = 4096;

constexpr unsigned char NATIVE_CLASS = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char NATIVE_DATA =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// The furthest a file's bytes reach: the largest offset pread takes.
constexpr uint64_t FILE_END_MAX = uint64_t(INT64_MAX);

// a + b into sum, unless it would pass FILE_END_MAX. Every offset and size
// from the file is added only so: a field may hold any value.
bool add_within_file(uint64_t a, uint64_t b, uint64_t* sum)
{
    if (a > FILE_END_MAX || b > FILE_END_MAX - a)
        return false;
    *sum = a + b;
    return true;
}

// Up to size bytes at offset: how many there were (fewer at the end of
// the file), or -1 on an error or once the deadline has passed.
int64_t read_at(int fd, void* into, size_t size, uint64_t offset, int64_t deadline_ms)
{
    uint64_t end = 0;
    if (monotonic_ms() >= deadline_ms || !add_within_file(offset, size, &end))
        return -1;
    size_t got = 0;
    while (got < size) {
        ssize_t read = pread(fd, static_cast<char*>(into) + got, size - got,
                             off_t(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += size_t(read);
    }
    return int64_t(got);
}

bool read_whole(int fd, void* into, size_t size, uint64_t offset, int64_t deadline_ms)
{
    return read_at(fd, into, size, offset, deadline_ms) == int64_t(size);
}

// Whether text (length bytes) holds a name that starts with prefix and
// ends within the room; then copies it.
bool name_matches(const char* text, size_t length, const char* prefix,
                  char (&name)[ELF_NEEDED_NAME_ROOM])
{
    size_t room = length < ELF_NEEDED_NAME_ROOM ? length : ELF_NEEDED_NAME_ROOM;
    size_t size = strnlen(text, room);
    size_t prefix_length = strlen(prefix);
    if (size == room || size < prefix_length || memcmp(text, prefix, prefix_length) != 0)
        return false;
    memcpy(name, text, size + 1);
    return true;
}

}  // namespace

ElfNeeded elf_needed_find(int fd, const char* prefix, char (&name)[ELF_NEEDED_NAME_ROOM],
                          int64_t deadline_ms)
{
    name[0] = '\0';
    ElfW(Ehdr) header;
    if (!read_whole(fd, &header, sizeof header, 0, deadline_ms) ||
        memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != NATIVE_CLASS || header.e_ident[EI_DATA] != NATIVE_DATA ||
        header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
        header.e_phnum > PROGRAM_HEADERS_MAX)
        return ELF_UNREADABLE;
    ElfW(Phdr) programs[PROGRAM_HEADERS_MAX];
    if (!read_whole(fd, programs, header.e_phnum * sizeof(ElfW(Phdr)), header.e_phoff,
                    deadline_ms))
        return ELF_UNREADABLE;
    const ElfW(Phdr)* dynamic_segment = nullptr;
    for (uint32_t i = 0; i < header.e_phnum; i++)
        if (programs[i].p_type == PT_DYNAMIC)
            dynamic_segment = &programs[i];
    if (!dynamic_segment)
        return ELF_NEEDED_NONE;  // linked statically: it needs no library

    // The dynamic section up to its DT_NULL, which must come within bounds.
    ElfW(Dyn) dynamic[DYNAMIC_MAX];
    uint64_t dynamic_count = dynamic_segment->p_filesz / sizeof(ElfW(Dyn));
    if (dynamic_count > DYNAMIC_MAX)
        dynamic_count = DYNAMIC_MAX;
    if (!read_whole(fd, dynamic, size_t(dynamic_count) * sizeof(ElfW(Dyn)),
                    dynamic_segment->p_offset, deadline_ms))
        return ELF_UNREADABLE;
    uint64_t needed[NEEDED_MAX];
    uint32_t needed_count = 0;
    uint64_t strings_address = 0, strings_size = 0;
    bool ended = false;
    for (uint64_t i = 0; i < dynamic_count && !ended; i++) {
        const ElfW(Dyn)& entry = dynamic[i];
        if (entry.d_tag == DT_NULL)
            ended = true;
        else if (entry.d_tag == DT_STRTAB)
            strings_address = entry.d_un.d_ptr;
        else if (entry.d_tag == DT_STRSZ)
            strings_size = entry.d_un.d_val;
        else if (entry.d_tag == DT_NEEDED && needed_count == NEEDED_MAX)
            return ELF_UNREADABLE;
        else if (entry.d_tag == DT_NEEDED)
            needed[needed_count++] = entry.d_un.d_val;
    }
    if (!ended || (needed_count > 0 && strings_size == 0))
        return ELF_UNREADABLE;
    if (needed_count == 0)
        return ELF_NEEDED_NONE;

    // The string table's place in the file: DT_STRTAB is an address, of the
    // loaded segment whose file bytes hold the table whole. The table must
    // end within a file's reach, so that any offset inside it adds to its
    // place without wrapping.
    uint64_t strings_offset = 0, strings_end = 0;
    bool placed = false;
    for (uint32_t i = 0; i < header.e_phnum && !placed; i++) {
        const ElfW(Phdr)& load = programs[i];
        placed = load.p_type == PT_LOAD && strings_address >= load.p_vaddr &&
                 strings_address - load.p_vaddr <= load.p_filesz &&
                 strings_size <= load.p_filesz - (strings_address - load.p_vaddr) &&
                 add_within_file(load.p_offset, strings_address - load.p_vaddr,
                                 &strings_offset) &&
                 add_within_file(strings_offset, strings_size, &strings_end);
    }
    if (!placed)
        return ELF_UNREADABLE;

    // The names, read as one window from the first of them where they lie
    // together; a name outside it gets a read of its own.
    uint64_t first = needed[0];
    for (uint32_t i = 1; i < needed_count; i++)
        if (needed[i] < first)
            first = needed[i];
    if (first >= strings_size)
        return ELF_UNREADABLE;
    char window[NAMES_ROOM];
    uint64_t window_size = strings_size - first < NAMES_ROOM ? strings_size - first : NAMES_ROOM;
    if (!read_whole(fd, window, size_t(window_size), strings_offset + first, deadline_ms))
        return ELF_UNREADABLE;
    for (uint32_t i = 0; i < needed_count; i++) {
        if (needed[i] >= strings_size)
            return ELF_UNREADABLE;
        // first <= needed[i] < strings_size: neither difference wraps, and
        // at + left is strings_size - first.
        uint64_t at = needed[i] - first;
        uint64_t left = strings_size - needed[i];
        if (at < window_size &&
            (window_size - at >= ELF_NEEDED_NAME_ROOM || left <= window_size - at)) {
            if (name_matches(window + at, size_t(window_size - at), prefix, name))
                return ELF_NEEDED_FOUND;
            continue;
        }
        char own[ELF_NEEDED_NAME_ROOM];
        size_t size = left < sizeof own ? size_t(left) : sizeof own;
        if (!read_whole(fd, own, size, strings_offset + needed[i], deadline_ms))
            return ELF_UNREADABLE;
        if (name_matches(own, size, prefix, name))
            return ELF_NEEDED_FOUND;
    }
    return ELF_NEEDED_NONE;
}

ElfNeeded process_needed_find(uint32_t pid, const char* prefix,
                              char (&name)[ELF_NEEDED_NAME_ROOM], int64_t deadline_ms)
{
    name[0] = '\0';
    if (pid == 0)
        return ELF_UNREADABLE;
    char path[32];
    snprintf(path, sizeof path, "/proc/%u/exe", pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ELF_UNREADABLE;
    ElfNeeded found = elf_needed_find(fd, prefix, name, deadline_ms);
    close(fd);
    return found;
}
