// X authority file lookup. The file is a sequence of entries, each of a
// 16-bit family and four counted strings (address, display number,
// authorization name, data), all big-endian.
#include "platform/x11/x11_authority.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t FAMILY_LOCAL = 256;
constexpr uint16_t FAMILY_WILD = 65535;
// Bytes, 1 MiB: a larger file is not read at all, and the lookup fails.
constexpr size_t AUTHORITY_FILE_MAX = 1 << 20;

// A view into the file's buffer, not NUL-terminated and valid only as long as that buffer.
struct Counted {
    const uint8_t* bytes;
    uint16_t length;
};

// at never passes end, so end - at is the number of bytes left.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
};

// High byte first: the bytes 01 00 give 256, FAMILY_LOCAL. On false the reader has not moved.
bool read_u16(Reader* reader, uint16_t* value)
{
    if (reader->end - reader->at < 2)
        return false;
    *value = uint16_t(reader->at[0] << 8 | reader->at[1]);
    reader->at += 2;
    return true;
}

// The length is checked against the bytes left before at moves. On false at may already be past
// the length, so the caller has to stop reading.
bool read_counted(Reader* reader, Counted* counted)
{
    if (!read_u16(reader, &counted->length) ||
        reader->end - reader->at < counted->length)
        return false;
    counted->bytes = reader->at;
    reader->at += counted->length;
    return true;
}

// Lengths are compared first, so memcmp stays inside both strings.
bool equals(const Counted& counted, const char* text)
{
    return counted.length == strlen(text) &&
        memcmp(counted.bytes, text, counted.length) == 0;
}

}  // namespace

bool authority_find_cookie(const uint8_t* file, size_t length,
                           const char* host_name, const char* display,
                           X11Cookie* cookie)
{
    Reader reader{file, file + length};
    // An entry has no total length, so all four strings are read even when the family already
    // rules it out: the next entry starts where data ends.
    while (reader.at < reader.end) {
        uint16_t family = 0;
        Counted address, number, name, data;
        if (!read_u16(&reader, &family) || !read_counted(&reader, &address) ||
            !read_counted(&reader, &number) || !read_counted(&reader, &name) ||
            !read_counted(&reader, &data))
            return false;
        bool this_host = family == FAMILY_WILD ||
            (family == FAMILY_LOCAL && equals(address, host_name));
        bool this_display = number.length == 0 || equals(number, display);
        // An entry whose data would overflow cookie->data is passed over, and the search goes on.
        if (this_host && this_display && equals(name, MIT_MAGIC_COOKIE) &&
            data.length <= COOKIE_MAX) {
            memcpy(cookie->data, data.bytes, data.length);
            cookie->length = data.length;
            return true;
        }
    }
    return false;
}

bool authority_read_cookie(int display_number, X11Cookie* cookie)
{
    char path[4096];
    const char* named = getenv("XAUTHORITY");
    const char* home = getenv("HOME");
    if (named && *named)
        snprintf(path, sizeof path, "%s", named);
    else if (home && *home)
        snprintf(path, sizeof path, "%s/.Xauthority", home);
    else
        return false;

    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    uint8_t* bytes = nullptr;
    // Stays -1 unless read runs, so got > 0 below also means that bytes is allocated.
    ssize_t got = -1;
    if (fstat(fd, &status) == 0 && status.st_size > 0 &&
        size_t(status.st_size) <= AUTHORITY_FILE_MAX) {
        bytes = static_cast<uint8_t*>(malloc(size_t(status.st_size)));
        if (bytes)
            got = read(fd, bytes, size_t(status.st_size));
    }
    close(fd);

    // The zeroed last byte is never offered to gethostname, so a cut name still ends in NUL.
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    char display[16];
    snprintf(display, sizeof display, "%d", display_number);
    bool found = got > 0 &&
        authority_find_cookie(bytes, size_t(got), host_name, display, cookie);
    // bytes is only set after fstat succeeded, so st_size is valid here. explicit_bzero, unlike
    // memset, is not optimized away before a free.
    if (bytes)
        explicit_bzero(bytes, size_t(status.st_size));  // every cookie of the user
    free(bytes);
    return found;
}
