// One request's session bus connection over sd-bus, with every wait
// polled against the request's deadline: sd-bus's own blocking calls
// (sd_bus_flush, a call before the Hello is answered) have no bound.
#include "platform/dbus/session_bus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

#include "platform/posix/monotonic_clock.h"

namespace {

// What sd_bus_wait is given: the time left, at least nothing.
uint64_t usec_left(int64_t deadline_ms)
{
    // With a deadline of 1500 and a clock at 1200, 300 ms are left and the result is 300000. A
    // clock at 1600 gives -100, which would turn into an enormous wait if it were cast unsigned,
    // hence the 0.
    int64_t left = deadline_ms - monotonic_ms();
    return left > 0 ? uint64_t(left) * 1000 : 0;
}

bool ready(const void* subject)
{
    return sd_bus_is_ready(static_cast<sd_bus*>(const_cast<void*>(subject))) > 0;
}

// A failed query counts as an empty queue, so that closing a broken connection does not wait for
// it. The 1 only keeps an unwritten count from looking empty.
bool nothing_queued(const void* subject)
{
    uint64_t queued = 1;
    return sd_bus_get_n_queued_write(static_cast<sd_bus*>(const_cast<void*>(subject)),
                                     &queued) < 0 ||
        queued == 0;
}

struct PendingCall {
    sd_bus_message* reply;  // the method return, referenced
    bool answered;
};

// Runs inside sd_bus_process, called from session_bus_wait_until. An error reply, sd-bus's own
// timeout included, sets answered but leaves reply null, so the wait ends and the caller sees the
// failure. The library drops its reference after the callback, so a reply that is kept needs one
// of its own.
int call_answered(sd_bus_message* reply, void* data, sd_bus_error*)
{
    auto* pending = static_cast<PendingCall*>(data);
    pending->answered = true;
    if (!sd_bus_message_is_method_error(reply, nullptr))
        pending->reply = sd_bus_message_ref(reply);
    return 0;
}

bool call_done(const void* subject)
{
    return static_cast<const PendingCall*>(subject)->answered;
}

struct PendingCalls {
    const PendingCall* calls;
    uint32_t count;
};

// True for a count of 0.
bool all_done(const void* subject)
{
    const auto* pending = static_cast<const PendingCalls*>(subject);
    for (uint32_t i = 0; i < pending->count; i++)
        if (!pending->calls[i].answered)
            return false;
    return true;
}

bool digits(const char* text, const char** end)
{
    const char* p = text;
    while (*p >= '0' && *p <= '9')
        p++;
    *end = p;
    return p != text;
}

}  // namespace

sd_bus* session_bus_open(int64_t deadline_ms)
{
    const char* address = secure_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return nullptr;
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return nullptr;
    // The settings come before the start because sd-bus refuses them on a started bus.
    bool started = sd_bus_set_address(bus, address) >= 0 &&
        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_set_description(bus, "kova") >= 0 &&
        usec_left(deadline_ms) > 0 && sd_bus_start(bus) >= 0;
    if (!started) {
        sd_bus_close_unref(bus);
        return nullptr;
    }
    return bus;
}

void session_bus_close(sd_bus* bus, int64_t deadline_ms)
{
    if (!bus)
        return;
    sd_bus_process(bus, nullptr);  // writes what it can without waiting
    session_bus_wait_until(bus, deadline_ms, nothing_queued, bus);
    sd_bus_close_unref(bus);
}

bool session_bus_wait_until(sd_bus* bus, int64_t deadline_ms,
                            bool (*until)(const void* subject), const void* subject)
{
    for (;;) {
        // Tested before the deadline, so a condition that already holds succeeds even when no time
        // is left.
        if (until(subject))
            return true;
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            return false;
        if (processed > 0 && monotonic_ms() < deadline_ms)
            continue;  // more may be queued already
        // The message just processed may have been the awaited one while the deadline passed;
        // without this second test its answer would be lost.
        if (until(subject))
            return true;
        uint64_t left = usec_left(deadline_ms);
        if (left == 0)
            return false;
        int waited = sd_bus_wait(bus, left);
        // A signal only restarts the loop, which works out the time left afresh, so interruptions
        // cannot stretch the wait.
        if (waited < 0 && waited != -EINTR)
            return false;
    }
}

sd_bus_message* session_bus_call(sd_bus* bus, sd_bus_message* call, int64_t deadline_ms)
{
    PendingCall pending = {nullptr, false};
    sd_bus_slot* slot = nullptr;
    uint64_t left = usec_left(deadline_ms);
    // A zero timeout has to be caught here: sd-bus would take it as its default timeout, not as no
    // time.
    if (left == 0 || sd_bus_call_async(bus, &slot, call, call_answered, &pending, left) < 0)
        return nullptr;
    // The result can be ignored, since pending.reply stays null unless a method return arrived.
    session_bus_wait_until(bus, deadline_ms, call_done, &pending);
    // Unanswered: the slot's release forgets the call, so that a late
    // reply finds no callback pointing here.
    sd_bus_slot_unref(slot);
    return pending.reply;
}

bool session_bus_unique_name(sd_bus* bus, int64_t deadline_ms, const char** unique)
{
    *unique = nullptr;
    return session_bus_wait_until(bus, deadline_ms, ready, bus) &&
        sd_bus_get_unique_name(bus, unique) >= 0 && *unique;
}

int session_bus_first_owned(sd_bus* bus, int64_t deadline_ms, const char* const* names,
                            uint32_t count, char (&owner)[BUS_NAME_ROOM])
{
    owner[0] = '\0';
    PendingCall calls[SESSION_BUS_NAMES_MAX] = {};
    sd_bus_slot* slots[SESSION_BUS_NAMES_MAX] = {};
    if (count > SESSION_BUS_NAMES_MAX)
        count = SESSION_BUS_NAMES_MAX;
    uint64_t left = usec_left(deadline_ms);
    uint32_t sent = 0;
    // All asked at once: one round trip, whichever desktop this is.
    for (; left != 0 && sent < count; sent++) {
        sd_bus_message* call = nullptr;
        bool queued = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.DBus",
                                                     "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetNameOwner") >= 0 &&
            sd_bus_message_append(call, "s", names[sent]) >= 0 &&
            sd_bus_call_async(bus, &slots[sent], call, call_answered, &calls[sent], left) >= 0;
        // Drops only this function's reference; a queued call is kept by the bus. call is null
        // here if it could not be created.
        sd_bus_message_unref(call);
        if (!queued)
            break;
    }
    PendingCalls pending = {calls, sent};
    // A partial answer is no use: if the first name is still open, an owner found for the second
    // might not be the first in order.
    bool answered = sent == count && session_bus_wait_until(bus, deadline_ms, all_done, &pending);
    int first = -1;
    // Goes through all that were sent, even after a hit, because each reply and slot must be
    // released. If name 0 gets an error reply and names 1 and 2 have owners, first becomes 1 and
    // stays so.
    for (uint32_t i = 0; i < sent; i++) {
        const char* unique = nullptr;
        if (answered && first < 0 && calls[i].reply &&
            sd_bus_message_read(calls[i].reply, "s", &unique) > 0 && unique &&
            strlen(unique) < BUS_NAME_ROOM) {
            // unique points into the reply, so it is copied before the unref below.
            memcpy(owner, unique, strlen(unique) + 1);
            first = int(i);
        }
        sd_bus_message_unref(calls[i].reply);
        // The slots must go before this function returns, since their callbacks write into the
        // local calls array.
        sd_bus_slot_unref(slots[i]);
    }
    return first;
}

bool session_bus_unique_name_valid(const char* text)
{
    // For ":1.42" the first run of digits stops at the dot and the second at the final NUL. ":1."
    // fails for want of digits and ":1.4.2" at its second dot.
    const char* end = nullptr;
    return text && strlen(text) < BUS_NAME_ROOM && text[0] == ':' && digits(text + 1, &end) &&
        *end == '.' && digits(end + 1, &end) && *end == '\0';
}
