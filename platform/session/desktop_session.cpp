// The desktop session of a request, and the three desktop calls routed to
// its backend. Start reading at desktop_call_open.
#include "platform/interface/desktop_session.h"

#include "platform/backends/desktop_backend.h"
#include "platform/interface/switch_list.h"
#include "platform/session/module_table.h"
#include "platform/shared/posix/monotonic_clock.h"

namespace {

// A request answers within 3 s of its start even when the desktop stops
// answering: every wait of the backend ends by this bound.
constexpr int64_t REQUEST_BOUND_MS = 2500;

enum SessionState { SESSION_NONE, SESSION_BEGUN, SESSION_OPEN, SESSION_FAILED };

struct DesktopSession {
    SessionState state;
    int64_t deadline_ms;
    const DesktopBackend* backend;
    void* backend_state;
    DesktopReport report;  // the backend may hold a pointer to it until close
};

// Per thread: KOVA2 may be called on several interpreter threads at once.
thread_local DesktopSession session;

void session_close()
{
    if (session.state == SESSION_OPEN)
        session.backend->ops.close(session.backend_state);
    session = {};
}

// A call that failed at the deadline failed for want of an answer.
void note_failure()
{
    if (monotonic_ms() >= session.deadline_ms)
        session.report.timed_out = true;
}

// The open backend for a desktop call, or nullptr when there is no desktop.
// A call outside a request scope gets a scope of its own; *one_call tells
// the caller to end it.
const DesktopBackend* desktop_call_open(bool* one_call)
{
    *one_call = session.state == SESSION_NONE;
    if (*one_call)
        desktop_session_begin();
    if (session.state == SESSION_BEGUN) {
        // A desktop that could not be opened is not tried again within the
        // request: each try may cost the whole bound. Nor is any after the
        // bound: a desktop that stopped answering has spent it, and one
        // tried in its last moment (an X server beside a stopped Wayland
        // compositor) would answer for another session than the user's.
        session.state = SESSION_FAILED;
        uint32_t next = 0;
        const DesktopBackend* backend = desktop_backend_next(&next, &session.report);
        while (backend && monotonic_ms() < session.deadline_ms) {
            session.backend_state = backend->open(session.deadline_ms, &session.report);
            if (session.backend_state) {
                session.backend = backend;
                session.state = SESSION_OPEN;
                // Why the routes before it did not serve no longer matters.
                session.report.step = nullptr;
                session.report.detail[0] = '\0';
                break;
            }
            backend = desktop_backend_next(&next, &session.report);
        }
        if (session.state != SESSION_OPEN)
            note_failure();
    }
    return session.state == SESSION_OPEN ? session.backend : nullptr;
}

void desktop_call_close(bool one_call)
{
    if (one_call)
        desktop_session_end();
}

}  // namespace

void desktop_session_begin()
{
    if (session.state != SESSION_NONE)
        return;
    session = {};
    session.state = SESSION_BEGUN;
    session.deadline_ms = monotonic_ms() + REQUEST_BOUND_MS;
}

void desktop_session_end()
{
    session_close();
}

void desktop_session_diagnose()
{
    if (session.state == SESSION_BEGUN)
        session.report.diagnose = true;
}

void desktop_session_report(DesktopReport* report)
{
    *report = session.report;
}

uint32_t WinQuerySwitchList(HAB, SWBLOCK* pswblk, uint32_t usDataLength)
{
    bool sizing = !pswblk || usDataLength == 0;
    if (!sizing && usDataLength < SWBLOCK_HEADER_SIZE)
        return 0;
    bool one_call = false;
    const DesktopBackend* backend = desktop_call_open(&one_call);
    uint32_t count = 0;
    if (backend && sizing) {
        count = backend->ops.count(session.backend_state);
        if (count == DESKTOP_LIST_FAILED) {
            session.report.list_failed = true;
            note_failure();
            count = 0;
        }
    } else if (backend) {
        uint32_t room = (usDataLength - SWBLOCK_HEADER_SIZE) / SWENTRY_SIZE;
        // The entries go past aswentry[0]: by bytes, never through the array.
        unsigned char* entries = reinterpret_cast<unsigned char*>(pswblk) + SWBLOCK_HEADER_SIZE;
        count = backend->ops.copy(session.backend_state, entries, room);
    }
    if (!sizing)
        pswblk->cswentry = count;
    desktop_call_close(one_call);
    return count;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid)
{
    bool one_call = false;
    const DesktopBackend* backend = desktop_call_open(&one_call);
    HSWITCH found = backend ? backend->ops.own_handle(session.backend_state, hwnd, pid)
                            : 0;
    desktop_call_close(one_call);
    return found;
}

uint32_t WinSwitchToProgram(HSWITCH hswitch)
{
    bool one_call = false;
    const DesktopBackend* backend = desktop_call_open(&one_call);
    uint32_t result = backend ? backend->ops.switch_to(session.backend_state, hswitch)
                              : 1;
    desktop_call_close(one_call);
    return result;
}
