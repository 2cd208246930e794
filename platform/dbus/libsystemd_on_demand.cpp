// libsystemd, loaded the first time kova speaks D-Bus. Only the session bus
// routes (KWin's script, GNOME Shell's extension) need it, and loading it
// with the eight libraries it pulls in cost every other request about half
// a millisecond, a quarter of an X11 request. kova is therefore not linked
// with it: these are the sd-bus calls kova makes, defined against the
// header's own declarations (which the compiler holds them to), each
// passing on to libsystemd's. They are hidden, so that nothing outside
// kova's own code binds to them.
//
// Without libsystemd every call fails (-ENOSYS, or a null pointer), the
// bus is never opened, and the backend choice goes on without it.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <systemd/sd-bus.h>

#include <cstdarg>

#pragma GCC visibility push(hidden)

namespace {

// libsystemd's calls that kova makes, with its calls of the variadic ones
// taken in their va_list forms.
struct SdBusCalls {
    // Each pointer repeats the parameters of the header's function it stands for, so that the
    // wrapper at the bottom passes its arguments on unchanged. The order of the members does not
    // matter: resolve fills them by name.
    int (*bus_new)(sd_bus**);
    int (*set_address)(sd_bus*, const char*);
    int (*set_bus_client)(sd_bus*, int);
    int (*set_description)(sd_bus*, const char*);
    int (*start)(sd_bus*);
    int (*is_ready)(sd_bus*);
    int (*get_unique_name)(sd_bus*, const char**);
    int (*get_n_queued_write)(sd_bus*, uint64_t*);
    int (*flush)(sd_bus*);
    sd_bus* (*close_unref)(sd_bus*);
    int (*wait)(sd_bus*, uint64_t);
    int (*process)(sd_bus*, sd_bus_message**);
    int (*send)(sd_bus*, sd_bus_message*, uint64_t*);
    int (*call_async)(sd_bus*, sd_bus_slot**, sd_bus_message*, sd_bus_message_handler_t,
                      void*, uint64_t);
    int (*add_object_vtable)(sd_bus*, sd_bus_slot**, const char*, const char*,
                             const sd_bus_vtable*, void*);
    sd_bus_slot* (*slot_unref)(sd_bus_slot*);
    int (*message_new_method_call)(sd_bus*, sd_bus_message**, const char*, const char*,
                                   const char*, const char*);
    int (*message_set_expect_reply)(sd_bus_message*, int);
    // A variadic function cannot hand its own "..." to another one. The wrappers for append, read
    // and reply therefore gather their arguments into a va_list and call these v forms.
    int (*message_appendv)(sd_bus_message*, const char*, va_list);
    int (*message_readv)(sd_bus_message*, const char*, va_list);
    int (*message_read_basic)(sd_bus_message*, char, void*);
    int (*message_enter_container)(sd_bus_message*, char, const char*);
    int (*message_exit_container)(sd_bus_message*);
    sd_bus_message* (*message_ref)(sd_bus_message*);
    sd_bus_message* (*message_unref)(sd_bus_message*);
    const char* (*message_get_sender)(sd_bus_message*);
    // The result is used as a truth value, so its wrapper falls back to 0 where most others return
    // -ENOSYS.
    int (*message_is_method_error)(sd_bus_message*, const char*);
    int (*reply_method_returnv)(sd_bus_message*, const char*, va_list);
    int (*error_set)(sd_bus_error*, const char*, const char*);
};

// Sets *call to libsystemd's call of that name; false when it has none.
template <typename Call>
bool find(void* library, const char* name, Call* call)
{
    // Looking the name up through the library's handle finds libsystemd's function, not the
    // wrapper of the same name defined below.
    void* address = dlsym(library, name);
    *call = reinterpret_cast<Call>(address);
    // *call has been overwritten even when the name is missing, so a caller must go by the result
    // and not use the pointer after false.
    return address != nullptr;
}

// Every member of SdBusCalls, from libsystemd.
bool resolve(void* library, SdBusCalls* calls)
{
    // The chain stops at the first missing name and leaves the later members null, so one missing
    // call makes the whole table unusable. The cast takes its type from the member, but nothing
    // ties the string to that member: a wrong pairing compiles and then calls the wrong function.
    // A new sd-bus call needs a member, a line here and a wrapper below.
    return find(library, "sd_bus_new", &calls->bus_new) &&
           find(library, "sd_bus_set_address", &calls->set_address) &&
           find(library, "sd_bus_set_bus_client", &calls->set_bus_client) &&
           find(library, "sd_bus_set_description", &calls->set_description) &&
           find(library, "sd_bus_start", &calls->start) &&
           find(library, "sd_bus_is_ready", &calls->is_ready) &&
           find(library, "sd_bus_get_unique_name", &calls->get_unique_name) &&
           find(library, "sd_bus_get_n_queued_write", &calls->get_n_queued_write) &&
           find(library, "sd_bus_flush", &calls->flush) &&
           find(library, "sd_bus_close_unref", &calls->close_unref) &&
           find(library, "sd_bus_wait", &calls->wait) &&
           find(library, "sd_bus_process", &calls->process) &&
           find(library, "sd_bus_send", &calls->send) &&
           find(library, "sd_bus_call_async", &calls->call_async) &&
           find(library, "sd_bus_add_object_vtable", &calls->add_object_vtable) &&
           find(library, "sd_bus_slot_unref", &calls->slot_unref) &&
           find(library, "sd_bus_message_new_method_call", &calls->message_new_method_call) &&
           find(library, "sd_bus_message_set_expect_reply", &calls->message_set_expect_reply) &&
           find(library, "sd_bus_message_appendv", &calls->message_appendv) &&
           find(library, "sd_bus_message_readv", &calls->message_readv) &&
           find(library, "sd_bus_message_read_basic", &calls->message_read_basic) &&
           find(library, "sd_bus_message_enter_container", &calls->message_enter_container) &&
           find(library, "sd_bus_message_exit_container", &calls->message_exit_container) &&
           find(library, "sd_bus_message_ref", &calls->message_ref) &&
           find(library, "sd_bus_message_unref", &calls->message_unref) &&
           find(library, "sd_bus_message_get_sender", &calls->message_get_sender) &&
           find(library, "sd_bus_message_is_method_error", &calls->message_is_method_error) &&
           find(library, "sd_bus_reply_method_returnv", &calls->reply_method_returnv) &&
           find(library, "sd_bus_error_set", &calls->error_set);
}

// libsystemd's calls, loaded once per process (pthread_once: threads that
// ask at once wait for the one load, and no C++ runtime is needed for it);
// null when it cannot be loaded whole. It stays loaded: sd-bus keeps
// per-thread state that an unload would orphan.
SdBusCalls loaded_calls;
// Starts false as a static and is written only inside load_calls. Readers come through
// pthread_once first, so they see the final value without a lock.
bool calls_loaded;
pthread_once_t calls_once = PTHREAD_ONCE_INIT;

// Runs at most once, so a failed load is final: later calls in the same process do not try again.
// pthread_once takes a function without arguments or result, which is why the outcome is left in
// the two variables above.
void load_calls()
{
    // RTLD_NOW binds the library's undefined functions here, so that one that cannot be bound
    // shows up as a null handle now and not in the middle of a later call. RTLD_LOCAL keeps its
    // sd_bus names out of the scope other libraries search.
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    calls_loaded = resolve(library, &loaded_calls);
    // The addresses already stored in the table dangle after the dlclose. calls_loaded stays
    // false, so sd_bus_calls never hands them out. Unloading is still possible at this point
    // because no sd-bus function has run yet.
    if (!calls_loaded)
        dlclose(library);
}

// Every wrapper below starts here. The answer is the same for the life of the process, so a caller
// that got a bus from sd_bus_new will not meet the missing-library case in the calls that follow.
const SdBusCalls* sd_bus_calls()
{
    pthread_once(&calls_once, load_calls);
    return calls_loaded ? &loaded_calls : nullptr;
}

}  // namespace

// libsystemd checks only that a vtable names a format; kova's are of the
// header's.
extern "C" const unsigned sd_bus_object_vtable_format = 242;

extern "C" {

// Without the library *bus is not written, so callers set it to null beforehand. -ENOSYS follows
// sd-bus's own habit of negative errno results, and a plain "< 0" test covers both kinds of
// failure.
int sd_bus_new(sd_bus** bus)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->bus_new(bus) : -ENOSYS;
}

int sd_bus_set_address(sd_bus* bus, const char* address)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->set_address(bus, address) : -ENOSYS;
}

int sd_bus_set_bus_client(sd_bus* bus, int b)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->set_bus_client(bus, b) : -ENOSYS;
}

int sd_bus_set_description(sd_bus* bus, const char* description)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->set_description(bus, description) : -ENOSYS;
}

int sd_bus_start(sd_bus* bus)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->start(bus) : -ENOSYS;
}

// Above 0 means ready. A negative result, -ENOSYS among them, must not be read as true, so callers
// compare with 0.
int sd_bus_is_ready(sd_bus* bus)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->is_ready(bus) : -ENOSYS;
}

int sd_bus_get_unique_name(sd_bus* bus, const char** unique)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->get_unique_name(bus, unique) : -ENOSYS;
}

// *count is left alone when the library is missing; read it only after a result of 0 or more.
int sd_bus_get_n_queued_write(sd_bus* bus, uint64_t* count)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->get_n_queued_write(bus, count) : -ENOSYS;
}

// This can block without a limit. session_bus_close waits for an empty write queue by its deadline
// instead.
int sd_bus_flush(sd_bus* bus)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->flush(bus) : -ENOSYS;
}

// libsystemd's own function returns null too, so assigning the result back to the bus variable
// clears it either way.
sd_bus* sd_bus_close_unref(sd_bus* bus)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->close_unref(bus) : nullptr;
}

// timeout_usec is a span in microseconds, not a point in time, and UINT64_MAX waits for ever.
int sd_bus_wait(sd_bus* bus, uint64_t timeout_usec)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->wait(bus, timeout_usec) : -ENOSYS;
}

// The sign carries meaning and is passed on as it is: above 0 when something was processed, 0 when
// there was nothing to do, negative on failure. The loop in session_bus_wait_until relies on all
// three.
int sd_bus_process(sd_bus* bus, sd_bus_message** message)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->process(bus, message) : -ENOSYS;
}

int sd_bus_send(sd_bus* bus, sd_bus_message* message, uint64_t* cookie)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->send(bus, message, cookie) : -ENOSYS;
}

// The library holds on to callback and userdata until the reply comes or the slot is released, so
// userdata must live that long.
int sd_bus_call_async(sd_bus* bus, sd_bus_slot** slot, sd_bus_message* message,
                      sd_bus_message_handler_t callback, void* userdata, uint64_t usec)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->call_async(bus, slot, message, callback, userdata, usec) : -ENOSYS;
}

// The library keeps using vtable and userdata after this returns; both must outlive the slot or
// the bus.
int sd_bus_add_object_vtable(sd_bus* bus, sd_bus_slot** slot, const char* path,
                             const char* interface, const sd_bus_vtable* vtable, void* userdata)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->add_object_vtable(bus, slot, path, interface, vtable, userdata)
                 : -ENOSYS;
}

sd_bus_slot* sd_bus_slot_unref(sd_bus_slot* slot)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->slot_unref(slot) : nullptr;
}

// On -ENOSYS *message is not written. A caller that unrefs it on every path has to start it at
// null.
int sd_bus_message_new_method_call(sd_bus* bus, sd_bus_message** message,
                                   const char* destination, const char* path,
                                   const char* interface, const char* member)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_new_method_call(bus, message, destination, path, interface,
                                                  member)
                 : -ENOSYS;
}

int sd_bus_message_set_expect_reply(sd_bus_message* message, int b)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_set_expect_reply(message, b) : -ENOSYS;
}

// types tells the library how many values follow and of what type, and the compiler does not
// compare them here: "s" takes one const char*, and a mismatch is undefined behaviour.
int sd_bus_message_append(sd_bus_message* message, const char* types, ...)
{
    const SdBusCalls* calls = sd_bus_calls();
    // Leaving before va_start means this path owes no va_end.
    if (!calls)
        return -ENOSYS;
    va_list values;
    va_start(values, types);
    int result = calls->message_appendv(message, types, values);
    va_end(values);
    return result;
}

// The values are addresses to write to, one for each basic type in types. Above 0 means they were
// filled, 0 that the message or container has ended. Strings read this way point into the message
// and last as long as it does.
int sd_bus_message_read(sd_bus_message* message, const char* types, ...)
{
    const SdBusCalls* calls = sd_bus_calls();
    if (!calls)
        return -ENOSYS;
    va_list places;
    va_start(places, types);
    int result = calls->message_readv(message, types, places);
    va_end(places);
    return result;
}

// What place must point to depends on type: a const char* variable for 's', a uint32_t for 'u'.
int sd_bus_message_read_basic(sd_bus_message* message, char type, void* place)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_read_basic(message, type, place) : -ENOSYS;
}

// A successful enter needs a matching sd_bus_message_exit_container before reading goes on after
// the container.
int sd_bus_message_enter_container(sd_bus_message* message, char type, const char* contents)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_enter_container(message, type, contents) : -ENOSYS;
}

int sd_bus_message_exit_container(sd_bus_message* message)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_exit_container(message) : -ENOSYS;
}

// Returns the same message with one more reference, which the caller gives back with
// sd_bus_message_unref.
sd_bus_message* sd_bus_message_ref(sd_bus_message* message)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_ref(message) : nullptr;
}

sd_bus_message* sd_bus_message_unref(sd_bus_message* message)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_unref(message) : nullptr;
}

// The string belongs to the message and must be copied if it is needed after the last unref.
const char* sd_bus_message_get_sender(sd_bus_message* message)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_get_sender(message) : nullptr;
}

// call_answered negates this result, so a negative fallback would count as an error reply.
int sd_bus_message_is_method_error(sd_bus_message* message, const char* name)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->message_is_method_error(message, name) : 0;
}

// call is the request being answered, not a new message; types describes the returned values as in
// sd_bus_message_append.
int sd_bus_reply_method_return(sd_bus_message* call, const char* types, ...)
{
    const SdBusCalls* calls = sd_bus_calls();
    if (!calls)
        return -ENOSYS;
    va_list values;
    va_start(values, types);
    int result = calls->reply_method_returnv(call, types, values);
    va_end(values);
    return result;
}

// libsystemd's function also gives a negative errno after filling error in, so a handler can
// return the result directly. With -ENOSYS error stays as it was.
int sd_bus_error_set(sd_bus_error* error, const char* name, const char* message)
{
    const SdBusCalls* calls = sd_bus_calls();
    return calls ? calls->error_set(error, name, message) : -ENOSYS;
}

}  // extern "C"

#pragma GCC visibility pop
