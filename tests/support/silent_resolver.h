// Name lookups that no name server answers, without touching the
// machine's resolver: a program started through silent_resolver_enter
// runs in a mount and a network namespace of its own (and a user
// namespace of its own when not run by root), where /etc/resolv.conf is
// the test's, naming a name server on that namespace's own loopback whose
// socket is bound and never read: each query waits out the resolver's
// time-outs.
#pragma once

#include <string>

// The test's resolv.conf in a temporary folder of its own; "" on failure.
std::string silent_resolver_conf();
void silent_resolver_remove(const std::string& conf);

// held_program_start's prepare, with the path silent_resolver_conf gave
// as its data (a const char*): "" once the namespaces are in place, else
// why they are not.
const char* silent_resolver_enter(const void* conf);
