// kova_elf_bench [EXECUTABLE...]: what finding the wlroots an executable
// needs costs, read kova's way (platform/shared/linux/elf_needed: a few bounded
// preads of the program headers, PT_DYNAMIC and the names) beside elfutils'
// libelf, a well-kept ELF library, used two ways: over the program headers
// as kova reads them (elf_getdata_rawchunk for the dynamic segment and the
// string table), and over the sections as its API leads one to
// (SHT_DYNAMIC, gelf_getdyn, elf_strptr). Each is the whole read a request
// would make: open, read, close. By default the compositors this machine
// has, and this program itself. The readers must agree on every file. Then
// what kova would pay before libelf's first call: loading it (and what it
// needs) in a fresh process, by kova_dlopen_time.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "platform/shared/linux/elf_needed.h"

namespace {

constexpr int READS = 2000;
constexpr int LOADS = 200;
const char PREFIX[] = "libwlroots";

// What a reader found: the library's name, "" for none, "?" unreadable.
using Reader = std::string (*)(const char* path);

std::string kova_read(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "?";
    char name[ELF_NEEDED_NAME_ROOM];
    ElfNeeded found = elf_needed_find(fd, PREFIX, name, INT64_MAX);
    close(fd);
    return found == ELF_NEEDED_FOUND ? name : found == ELF_NEEDED_NONE ? "" : "?";
}

bool wanted(const char* name)
{
    return name && strncmp(name, PREFIX, sizeof PREFIX - 1) == 0;
}

// libelf over the program headers: the dynamic segment and the string
// table read as raw chunks, the table placed through its PT_LOAD.
std::string libelf_segments(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "?";
    std::string found = "?";
    Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
    size_t count = 0;
    if (elf && elf_kind(elf) == ELF_K_ELF && elf_getphdrnum(elf, &count) == 0) {
        GElf_Phdr dynamic{};
        std::vector<GElf_Phdr> loads;
        for (size_t i = 0; i < count; i++) {
            GElf_Phdr header;
            if (!gelf_getphdr(elf, int(i), &header))
                continue;
            if (header.p_type == PT_DYNAMIC)
                dynamic = header;
            if (header.p_type == PT_LOAD)
                loads.push_back(header);
        }
        Elf_Data* entries = dynamic.p_filesz
            ? elf_getdata_rawchunk(elf, int64_t(dynamic.p_offset), dynamic.p_filesz, ELF_T_DYN)
            : nullptr;
        GElf_Addr strings = 0;
        GElf_Xword strings_size = 0;
        std::vector<GElf_Xword> needed;
        GElf_Dyn entry;
        for (int i = 0; entries && gelf_getdyn(entries, i, &entry); i++) {
            if (entry.d_tag == DT_STRTAB)
                strings = entry.d_un.d_ptr;
            else if (entry.d_tag == DT_STRSZ)
                strings_size = entry.d_un.d_val;
            else if (entry.d_tag == DT_NEEDED)
                needed.push_back(entry.d_un.d_val);
        }
        for (const GElf_Phdr& load : loads) {
            if (strings < load.p_vaddr || strings + strings_size > load.p_vaddr + load.p_filesz)
                continue;
            Elf_Data* table = elf_getdata_rawchunk(
                elf, int64_t(load.p_offset + strings - load.p_vaddr), strings_size, ELF_T_BYTE);
            found = table ? "" : "?";
            for (GElf_Xword at : needed)
                if (table && at < strings_size && wanted(static_cast<char*>(table->d_buf) + at)) {
                    found = static_cast<char*>(table->d_buf) + at;
                    break;
                }
            break;
        }
        if (!entries)
            found = "";
    }
    if (elf)
        elf_end(elf);
    close(fd);
    return found;
}

// libelf over the sections: SHT_DYNAMIC and its string section.
std::string libelf_sections(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "?";
    std::string found = "?";
    Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (elf && elf_kind(elf) == ELF_K_ELF) {
        found = "";
        for (Elf_Scn* section = elf_nextscn(elf, nullptr); section;
             section = elf_nextscn(elf, section)) {
            GElf_Shdr header;
            if (!gelf_getshdr(section, &header) || header.sh_type != SHT_DYNAMIC)
                continue;
            Elf_Data* entries = elf_getdata(section, nullptr);
            GElf_Dyn entry;
            for (int i = 0; entries && gelf_getdyn(entries, i, &entry); i++) {
                const char* name = entry.d_tag == DT_NEEDED
                    ? elf_strptr(elf, header.sh_link, entry.d_un.d_val) : nullptr;
                if (wanted(name)) {
                    found = name;
                    break;
                }
            }
            break;
        }
    }
    if (elf)
        elf_end(elf);
    close(fd);
    return found;
}

const Reader READERS[] = {kova_read, libelf_segments, libelf_sections};
const char* const READER_NAMES[] = {"kova (preads)", "libelf, segments", "libelf, sections"};
constexpr int READER_COUNT = sizeof READERS / sizeof READERS[0];

// The median of LOADS fresh processes' dlopen of the library, in us; 0
// when it does not load.
double load_us(const char* library)
{
    std::vector<double> us;
    for (int i = 0; i < LOADS && !stop_signal; i++) {
        double once = dlopen_once_us(KOVA_DLOPEN_TIME_PATH, library, false);
        if (once == 0)
            return 0;
        us.push_back(once);
    }
    return percentile(us, 0.5);
}

}  // namespace

int main(int argc, char** argv)
{
    catch_stop_signals();
    elf_version(EV_CURRENT);
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++)
        paths.push_back(argv[i]);
    if (paths.empty()) {
        for (const char* program : {"sway", "labwc", "wayfire", "phoc", "cage"})
            if (access(("/usr/bin/" + std::string(program)).c_str(), R_OK) == 0)
                paths.push_back("/usr/bin/" + std::string(program));
        paths.push_back("/proc/self/exe");
    }
    printf("the wlroots an executable needs, each read whole (open, read, close), "
           "median of %d, in us\n", READS);
    printf("  %-22s %-22s %8s %8s %8s\n", "executable", "found", READER_NAMES[0],
           "segments", "sections");
    bool agreed = true;
    for (const std::string& path : paths) {
        double median[READER_COUNT];
        std::string found[READER_COUNT];
        for (int r = 0; r < READER_COUNT && !stop_signal; r++) {
            std::vector<double> us;
            found[r] = READERS[r](path.c_str());  // warms the caches
            for (int i = 0; i < READS && !stop_signal; i++) {
                double start = bench_now_ms();
                READERS[r](path.c_str());
                us.push_back((bench_now_ms() - start) * 1000);
            }
            median[r] = percentile(us, 0.5);
        }
        bool same = found[0] == found[1] && found[0] == found[2];
        agreed = agreed && same;
        printf("  %-22s %-22s %8.1f %8.1f %8.1f%s\n", path.c_str(),
               found[0].empty() ? "(none)" : found[0].c_str(), median[0], median[1], median[2],
               same ? "" : "  the readers disagree");
    }
    printf("loading libelf in a fresh process (%s, with what it needs): %.1f us, median of %d\n",
           KOVA_LIBELF_PATH, load_us(KOVA_LIBELF_PATH), LOADS);
    return agreed && !stop_signal ? 0 : 1;
}
