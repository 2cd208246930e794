// The wildcard matcher: a driver and two companions that share one state.
// Start reading at wildcard_match at the bottom.
#include "match/wildcard_match.h"

namespace {

enum Verdict { UNDECIDED, MATCH, NO_MATCH };

constexpr uint8_t BLANK = 0x20;

// Working state of one call. p and t are the next pattern and title bytes
// to compare; end is one past the last title byte that counts.
struct MatchState {
    const uint8_t* P;
    uint32_t PL;
    const uint8_t* T;
    uint32_t end;
    uint32_t p;
    uint32_t t;
    uint8_t Q;  // one-character wildcard
    uint8_t S;  // many-character wildcard
    Verdict verdict;
};

// Index of the next many-character wildcard after p, or PL when none.
uint32_t next_star(const MatchState& m)
{
    uint32_t e = m.p + 1;
    while (e < m.PL && m.P[e] != m.S)
        e++;
    return e;
}

bool fits_at(const MatchState& m, uint32_t s, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++) {
        uint8_t c = m.P[m.p + i];
        if (c != m.Q && c != m.T[s + i])
            return false;
    }
    return true;
}

// Matches pattern bytes one for one with title bytes up to the next
// many-character wildcard. On entry P[p] is an ordinary byte.
void match_literal_run(MatchState& m)
{
    // Compares a pattern index with the title end rather than the bytes left
    // of each; the loop below settles what this lets through.
    if (next_star(m) > m.end) {
        m.verdict = NO_MATCH;
        return;
    }
    for (;;) {
        if (m.p < m.PL && m.P[m.p] == m.S)
            return;
        if (m.t >= m.end) {
            m.verdict = m.p >= m.PL ? MATCH : NO_MATCH;
            return;
        }
        if (m.p >= m.PL || (m.P[m.p] != m.T[m.t] && m.P[m.p] != m.Q)) {
            m.verdict = NO_MATCH;
            return;
        }
        m.p++;
        m.t++;
    }
}

// Matches the pattern part after a many-character wildcard. On entry p is
// just past that wildcard and p < PL.
void match_star_segment(MatchState& m)
{
    // Prelude: further stars collapse; one-character wildcards take the
    // bytes at t, the star does not stretch over them.
    for (;;) {
        if (m.P[m.p] == m.S) {
            while (m.p < m.PL && m.P[m.p] == m.S)
                m.p++;
            if (m.p == m.PL) {
                m.verdict = MATCH;
                return;
            }
        } else if (m.P[m.p] == m.Q) {
            while (m.P[m.p] == m.Q) {
                if (m.t >= m.end) {
                    m.verdict = NO_MATCH;
                    return;
                }
                m.t++;
                m.p++;
                if (m.p == m.PL) {
                    m.verdict = m.t >= m.end ? MATCH : NO_MATCH;
                    return;
                }
            }
        } else {
            break;
        }
    }

    uint32_t e = next_star(m);
    uint32_t length = e - m.p;

    if (e == m.PL) {
        // Last part: anchored at the title's end, and not below t.
        int64_t j = int64_t(m.PL) - 1;
        int64_t k = int64_t(m.end) - 1;
        for (;;) {
            if (j < int64_t(m.p)) {
                m.verdict = MATCH;
                return;
            }
            if (k < int64_t(m.t)) {
                m.verdict = NO_MATCH;
                return;
            }
            uint8_t c = m.P[j];
            if (c != m.T[k] && c != m.Q) {
                m.verdict = NO_MATCH;
                return;
            }
            j--;
            k--;
        }
    }

    // Middle part: the leftmost placement wholly inside the title. Without
    // one, p and t stay put and the main loop hands this part to
    // match_literal_run at t.
    for (uint32_t s = m.t; s + length <= m.end; s++) {
        if (fits_at(m, s, length)) {
            m.t = s + length;
            m.p = e;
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
    m.P = reinterpret_cast<const uint8_t*>(pattern);
    m.PL = pattern_length;
    m.T = reinterpret_cast<const uint8_t*>(title);
    m.Q = uint8_t(one_char_wildcard[0]);
    m.S = uint8_t(many_char_wildcard[0]);
    m.verdict = UNDECIDED;

    while (m.T[m.t] == BLANK) {
        m.t++;
        if (m.t == title_length)
            return 4;
    }
    m.end = title_length;
    while (m.T[m.end - 1] == BLANK || m.T[m.end - 1] == 0) {
        m.end--;
        if (m.end <= m.t)
            return -1;
    }

    // Every iteration starts with p < PL.
    while (m.verdict == UNDECIDED) {
        if (m.P[m.p] == m.Q) {
            for (;;) {
                m.p++;
                m.t++;
                if (m.t >= m.end) {
                    bool rest_is_one_star = m.p + 1 == m.PL && m.P[m.p] == m.S;
                    m.verdict =
                        m.p >= m.PL || rest_is_one_star ? MATCH : NO_MATCH;
                    break;
                }
                if (m.p >= m.PL) {
                    m.verdict = NO_MATCH;
                    break;
                }
                if (m.P[m.p] != m.Q)
                    break;
            }
            if (m.verdict != UNDECIDED)
                break;
        }
        if (m.P[m.p] == m.S) {
            m.p++;
            if (m.p >= m.PL) {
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
