// The desktop calls the core needs: the Window List, the caller's own entry,
// the switch, and the caller's process id. Declared under the names and with
// the byte layout of the Presentation Manager shell API that kova was first
// written against; each backend folder beside this file implements all four.
//
// Only plain fixed-width types cross this interface. A backend owns nothing
// the caller holds after a call returns.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t HAB;      // anchor block; always NULLHANDLE here
typedef uint32_t HWND;     // window handle
typedef uint32_t HSWITCH;  // Window List entry handle; 0 is no entry
typedef uint32_t PID;      // process id

constexpr uint32_t NULLHANDLE = 0;
constexpr uint32_t MAXNAMEL = 60;  // longest title, in bytes, without its NUL

// SWCNTRL.fbJump
constexpr uint32_t SWL_NOTJUMPABLE = 0x01;
constexpr uint32_t SWL_JUMPABLE = 0x02;

// SWCNTRL.uchVisibility
constexpr uint32_t SWL_INVISIBLE = 0x01;
constexpr uint32_t SWL_VISIBLE = 0x04;

struct SWCNTRL {
    HWND hwnd;
    HWND hwndIcon;
    uint32_t hprog;
    PID idProcess;
    uint32_t idSession;
    uint32_t uchVisibility;
    uint32_t fbJump;
    char szSwtitle[MAXNAMEL + 4];  // NUL-terminated, at most MAXNAMEL bytes
    uint32_t bProgType;
};

struct SWENTRY {
    HSWITCH hswitch;
    SWCNTRL swctl;
};

// A Window List copy: cswentry, then that many entries. The caller sizes the
// block as 4 + 100 * n bytes; aswentry[1] only names where entries start.
// Entry i is the SWENTRY_SIZE bytes at SWBLOCK_HEADER_SIZE + i *
// SWENTRY_SIZE from the block's start, and is reached there through bytes:
// past aswentry[0] the array's declared bound does not hold it.
struct SWBLOCK {
    uint32_t cswentry;
    SWENTRY aswentry[1];
};

static_assert(sizeof(SWCNTRL) == 96);
static_assert(sizeof(SWENTRY) == 100);
static_assert(offsetof(SWENTRY, hswitch) == 0);
static_assert(offsetof(SWENTRY, swctl) + offsetof(SWCNTRL, fbJump) == 28);
static_assert(offsetof(SWENTRY, swctl) + offsetof(SWCNTRL, szSwtitle) == 32);
static_assert(offsetof(SWBLOCK, aswentry) == 4);

constexpr uint32_t SWBLOCK_HEADER_SIZE = offsetof(SWBLOCK, aswentry);
constexpr uint32_t SWENTRY_SIZE = sizeof(SWENTRY);

struct TIB {
    uint32_t tib_ordinal;  // the calling thread's id
};

struct PIB {
    PID pib_ulpid;  // the calling process
};

// With pswblk null or usDataLength 0: the number of entries in the Window
// List now (0 when there are none or the desktop cannot be reached).
// Otherwise fills pswblk with at most (usDataLength - 4) / 100 entries, in
// Window List order, sets cswentry, and returns the number of entries filled;
// bytes past the last filled entry are unspecified.
uint32_t WinQuerySwitchList(HAB hab, SWBLOCK* pswblk, uint32_t usDataLength);

// hwnd NULLHANDLE: the entry of the process pid or, failing that, of its
// nearest ancestor process that owns one. Otherwise the entry of hwnd.
// 0 when there is none.
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);

// 0: the entry's window is now the active window with the keyboard focus.
// Nonzero: it is not (no such entry, the desktop refused or did not answer).
uint32_t WinSwitchToProgram(HSWITCH hswitch);

// Points *pptib and *pppib at blocks describing the calling thread and
// process, valid on that thread until its next call. Returns 0.
uint32_t DosGetInfoBlocks(TIB** pptib, PIB** pppib);
