// Fuzz target of the X authority lookup. Input: the peer (family, two
// bytes; address length, two bytes, and that many address bytes; a
// display of up to 12 bytes, NUL-terminated or not, after its length
// byte), two bytes sizing a filler entry put first, so that the entries
// after it cross the reader's 4096-byte buffer at every offset, then the
// file's bytes. The lookup reads them from a memfd and must find what an
// in-memory reading of the same entries by the header's rules finds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/backends/x11/x11_authority.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

uint16_t take_u16(FuzzInput* input)
{
    uint16_t high = take_byte(input);
    return uint16_t(high << 8 | take_byte(input));
}

std::string u16(size_t value)
{
    return {char(value >> 8), char(value & 0xFF)};
}

// The file read front to back; a read past its end leaves ok false.
struct Reader {
    const std::string& file;
    size_t at;
    bool ok;

    uint16_t number()
    {
        if (at + 2 > file.size()) {
            ok = false;
            return 0;
        }
        uint16_t value = uint16_t(uint8_t(file[at]) << 8 | uint8_t(file[at + 1]));
        at += 2;
        return value;
    }

    std::string bytes(size_t length)
    {
        if (!ok || at + length > file.size()) {
            ok = false;
            return "";
        }
        std::string value = file.substr(at, length);
        at += length;
        return value;
    }

    std::string counted() { return bytes(number()); }
};

// The cookie of the first entry that names peer, by the header's rules.
std::optional<std::string> expected_cookie(const std::string& file, const AuthorityPeer& peer)
{
    if (peer.address_length > sizeof peer.address)
        return std::nullopt;
    std::string address(reinterpret_cast<const char*>(peer.address), peer.address_length);
    std::string display(peer.display, strnlen(peer.display, sizeof peer.display));
    Reader reader{file, 0, true};
    for (;;) {
        uint16_t family = reader.number();
        std::string entry_address = reader.counted();
        std::string number = reader.counted();
        std::string name = reader.counted();
        uint16_t data_length = reader.number();
        std::string data = reader.bytes(data_length);
        if (!reader.ok)
            return std::nullopt;
        if ((family == AUTHORITY_WILD || (family == peer.family && entry_address == address)) &&
            (number.empty() || number == display) && name == MIT_MAGIC_COOKIE &&
            data_length <= COOKIE_MAX)
            return data;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    AuthorityPeer peer;
    memset(&peer, 0, sizeof peer);
    peer.family = take_u16(&input);
    peer.address_length = take_u16(&input);
    size_t taken = 0;
    const uint8_t* address = take_bytes(
        &input, peer.address_length < sizeof peer.address ? peer.address_length
                                                           : sizeof peer.address,
        &taken);
    memcpy(peer.address, address, taken);
    size_t display_length = take_byte(&input) % (sizeof peer.display + 1);
    const uint8_t* display = take_bytes(&input, display_length, &taken);
    memcpy(peer.display, display, taken);
    size_t filler = take_u16(&input) % 8192;
    std::string file = u16(AUTHORITY_WILD) + u16(0) + u16(0) + u16(1) + "X" + u16(filler) +
        std::string(filler, 'f');
    file.append(reinterpret_cast<const char*>(input.data + input.at), bytes_left(&input));

    int fd = memfd_create("authority", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create");
    require(write(fd, file.data(), file.size()) == ssize_t(file.size()), "write to the memfd");
    require(lseek(fd, 0, SEEK_SET) == 0, "lseek");

    X11Cookie cookie;
    memset(&cookie, 0xA5, sizeof cookie);
    bool found = authority_find_cookie(fd, &peer, INT64_MAX, &cookie);
    off_t read_to = lseek(fd, 0, SEEK_CUR);
    close(fd);

    std::optional<std::string> expected = expected_cookie(file, peer);
    require(found == expected.has_value(), "found exactly when an entry names the peer");
    if (found) {
        require(cookie.length == expected->size() && cookie.length <= COOKIE_MAX,
                "the cookie's length is the entry's, at most COOKIE_MAX");
        require(memcmp(cookie.data, expected->data(), cookie.length) == 0,
                "the cookie is the entry's data");
    } else if (peer.address_length > sizeof peer.address) {
        // A peer that cannot be: refused before the file is read.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&cookie);
        for (size_t i = 0; i < sizeof cookie; i++)
            require(bytes[i] == 0, "a refused peer leaves the cookie wiped");
        require(read_to == 0, "a refused peer reads nothing");
    } else {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&cookie);
        for (size_t i = 0; i < sizeof cookie; i++)
            require(bytes[i] == 0, "no cookie found leaves the cookie wiped");
    }
    return 0;
}
