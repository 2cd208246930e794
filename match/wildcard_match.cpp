// The wildcard matcher: a driver and two companions that share one state.
// Start reading at wildcard_match at the bottom.
#include "match/wildcard_match.h"

namespace {

enum Verdict { UNDECIDED, MATCH, NO_MATCH };

constexpr uint8_t BLANK = 0x20;

// Working state of one call, named after the pattern (pat) and the title
// (str). pat_at and str_at index the next pattern and title bytes to
// compare; str_end is one past the last title byte that counts.
struct MatchState {
    const uint8_t* pat;
    uint32_t pat_length;
    const uint8_t* str;
    uint32_t str_end;
    uint32_t pat_at;
    uint32_t str_at;
    uint8_t one_char;   // one-character wildcard
    uint8_t many_char;  // many-character wildcard
    Verdict verdict;
};

// Index of the next many-character wildcard after pat_at, or pat_length
// when none.
uint32_t next_star(const MatchState& m)
{
    uint32_t e = m.pat_at + 1;
    while (e < m.pat_length && m.pat[e] != m.many_char)
        e++;
    return e;
}

bool fits_at(const MatchState& m, uint32_t s, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++) {
        uint8_t c = m.pat[m.pat_at + i];
        if (c != m.one_char && c != m.str[s + i])
            return false;
    }
    return true;
}

// Matches pattern bytes one for one with title bytes up to the next
// many-character wildcard. On entry pat[pat_at] is an ordinary byte.
void match_literal_run(MatchState& m)
{
    // Compares a pattern index with the title end rather than the bytes left
    // of each; the loop below settles what this lets through.
    if (next_star(m) > m.str_end) {
        m.verdict = NO_MATCH;
        return;
    }
    for (;;) {
        if (m.pat_at < m.pat_length && m.pat[m.pat_at] == m.many_char)
            return;
        if (m.str_at >= m.str_end) {
            m.verdict = m.pat_at >= m.pat_length ? MATCH : NO_MATCH;
            return;
        }
        if (m.pat_at >= m.pat_length ||
            (m.pat[m.pat_at] != m.str[m.str_at] &&
             m.pat[m.pat_at] != m.one_char)) {
            m.verdict = NO_MATCH;
            return;
        }
        m.pat_at++;
        m.str_at++;
    }
}

// Matches the pattern part after a many-character wildcard. On entry pat_at
// is just past that wildcard and pat_at < pat_length.
void match_star_segment(MatchState& m)
{
    // Prelude: further stars collapse; one-character wildcards take the
    // bytes at str_at, the star does not stretch over them.
    for (;;) {
        if (m.pat[m.pat_at] == m.many_char) {
            while (m.pat_at < m.pat_length && m.pat[m.pat_at] == m.many_char)
                m.pat_at++;
            if (m.pat_at == m.pat_length) {
                m.verdict = MATCH;
                return;
            }
        } else if (m.pat[m.pat_at] == m.one_char) {
            while (m.pat[m.pat_at] == m.one_char) {
                if (m.str_at >= m.str_end) {
                    m.verdict = NO_MATCH;
                    return;
                }
                m.str_at++;
                m.pat_at++;
                if (m.pat_at == m.pat_length) {
                    m.verdict = m.str_at >= m.str_end ? MATCH : NO_MATCH;
                    return;
                }
            }
        } else {
            break;
        }
    }

    uint32_t e = next_star(m);
    uint32_t length = e - m.pat_at;

    if (e == m.pat_length) {
        // Last part: anchored at the title's end, and not below str_at.
        int64_t j = int64_t(m.pat_length) - 1;
        int64_t k = int64_t(m.str_end) - 1;
        for (;;) {
            if (j < int64_t(m.pat_at)) {
                m.verdict = MATCH;
                return;
            }
            if (k < int64_t(m.str_at)) {
                m.verdict = NO_MATCH;
                return;
            }
            uint8_t c = m.pat[j];
            if (c != m.str[k] && c != m.one_char) {
                m.verdict = NO_MATCH;
                return;
            }
            j--;
            k--;
        }
    }

    // Middle part: the leftmost placement wholly inside the title. Without
    // one, pat_at and str_at stay put and the main loop hands this part to
    // match_literal_run at str_at.
    for (uint32_t s = m.str_at; s + length <= m.str_end; s++) {
        if (fits_at(m, s, length)) {
            m.str_at = s + length;
            m.pat_at = e;
            return;
        }
    }
}

}  // namespace

int32_t wildcard_match(const char* pattern, uint32_t pattern_length,
                       const char* title, uint32_t title_length,
                       const char* one_char_wildcard,
                       const char* many_char_wildcard)
{
    if (!pattern || !title || !one_char_wildcard || !many_char_wildcard ||
        pattern_length == 0 || title_length == 0)
        return -1;

    MatchState m{};
    m.pat = reinterpret_cast<const uint8_t*>(pattern);
    m.pat_length = pattern_length;
    m.str = reinterpret_cast<const uint8_t*>(title);
    m.one_char = uint8_t(one_char_wildcard[0]);
    m.many_char = uint8_t(many_char_wildcard[0]);
    m.verdict = UNDECIDED;

    while (m.str[m.str_at] == BLANK) {
        m.str_at++;
        if (m.str_at == title_length)
            return 4;
    }
    m.str_end = title_length;
    while (m.str[m.str_end - 1] == BLANK || m.str[m.str_end - 1] == 0) {
        m.str_end--;
        if (m.str_end <= m.str_at)
            return -1;
    }

    // Every iteration starts with pat_at < pat_length.
    while (m.verdict == UNDECIDED) {
        if (m.pat[m.pat_at] == m.one_char) {
            for (;;) {
                m.pat_at++;
                m.str_at++;
                if (m.str_at >= m.str_end) {
                    bool rest_is_one_star = m.pat_at + 1 == m.pat_length &&
                        m.pat[m.pat_at] == m.many_char;
                    m.verdict = m.pat_at >= m.pat_length || rest_is_one_star
                        ? MATCH
                        : NO_MATCH;
                    break;
                }
                if (m.pat_at >= m.pat_length) {
                    m.verdict = NO_MATCH;
                    break;
                }
                if (m.pat[m.pat_at] != m.one_char)
                    break;
            }
            if (m.verdict != UNDECIDED)
                break;
        }
        if (m.pat[m.pat_at] == m.many_char) {
            m.pat_at++;
            if (m.pat_at >= m.pat_length) {
                m.verdict = MATCH;
                break;
            }
            match_star_segment(m);
        } else {
            match_literal_run(m);
        }
    }
    return m.verdict == MATCH ? 0 : 8;
}
