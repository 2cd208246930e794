// kova_title_bench: what decoding a window's title costs, by the form its
// client wrote it in: a UTF8_STRING _NET_WM_NAME (what nearly every client
// sets), a STRING WM_NAME, and COMPOUND_TEXT WM_NAMEs as xterm writes them:
// Latin-1 alone, a UTF-8 segment, and a right half that takes iconv
// (Cyrillic). Each beside the floor of a copy of the same bytes (memcpy and
// the NUL), per title, median of rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/shared/text/title_decode.h"

namespace {

constexpr int ROUNDS = 31;
constexpr int CALLS = 20000;

struct Form {
    const char* what;
    NameEncoding encoding;
    const char* bytes;
    bool net_wm_name;  // as _NET_WM_NAME, else as WM_NAME
};

const Form FORMS[] = {
    {"UTF8_STRING _NET_WM_NAME", NAME_UTF8,
     "Caf\xc3\xa9 \xc3\x89T\xc3\x89 \xe2\x80\x94 fin - Mozilla Firefox", true},
    {"STRING WM_NAME (Latin-1)", NAME_LATIN1, "Caf\xe9 \xc9T\xc9 - fin - a terminal window", false},
    {"COMPOUND_TEXT, Latin-1 only", NAME_COMPOUND_TEXT,
     "Caf\xe9 \xc9T\xc9 - fin - a terminal window here", false},
    {"COMPOUND_TEXT, UTF-8 segment", NAME_COMPOUND_TEXT,
     "Caf\xe9 \xc9T\xc9 \x1b%G\xe2\x80\x94\x1b%@ fin - a terminal", false},
    {"COMPOUND_TEXT, Cyrillic (iconv)", NAME_COMPOUND_TEXT,
     "\x1b-L\xbf\xe0\xd8\xd2\xd5\xe2 \xdc\xd8\xe0\x1b-A - a terminal", false},
};

double ns_per_call(void (*call)(const Form&), const Form& form)
{
    std::vector<double> rounds;
    for (int r = 0; r < ROUNDS; r++) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < CALLS; i++)
            call(form);
        std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        rounds.push_back(spent.count() / CALLS);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

char sink[MAXNAMEL + 4];

void decode(const Form& form)
{
    NameProperty name = {form.encoding, reinterpret_cast<const uint8_t*>(form.bytes),
                         uint32_t(strlen(form.bytes))};
    NameProperty none = {NAME_ABSENT, nullptr, 0};
    title_decode(form.net_wm_name ? name : none, form.net_wm_name ? none : name, sink);
    asm volatile("" : : "r"(sink) : "memory");
}

void copy_floor(const Form& form)
{
    size_t length = std::min(strlen(form.bytes), size_t(MAXNAMEL));
    memcpy(sink, form.bytes, length);
    sink[length] = '\0';
    asm volatile("" : : "r"(sink) : "memory");
}

}  // namespace

int main()
{
    printf("%-34s %10s %10s %8s\n", "title", "decode", "copy", "ratio");
    double utf8 = 0;
    for (const Form& form : FORMS) {
        double decoded = ns_per_call(decode, form);
        double copied = ns_per_call(copy_floor, form);
        if (utf8 == 0)
            utf8 = decoded;
        printf("%-34s %7.1f ns %7.1f ns %7.2fx   (%.2fx the UTF-8 title)\n", form.what, decoded,
               copied, decoded / copied, decoded / utf8);
    }
    return 0;
}
