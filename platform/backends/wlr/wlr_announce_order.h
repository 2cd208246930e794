// Which order a compositor's foreign-toplevel manager announces the
// toplevels that exist as a client binds it, told from the wlroots its
// executable is linked against. The Window List is oldest first; the peers
// announce so:
//   wlroots up to 0.19, shared (libwlroots.so.N up to 0.17, then
//     libwlroots-0.18.so, libwlroots-0.19.so): newest first, so the list
//     is read backwards (sway, labwc, wayfire, phoc and cage of Debian 12
//     and 13; unstable's wayfire);
//   wlroots 0.20 and later (libwlroots-0.20.so): oldest first (unstable's
//     sway, labwc, cage). 0.20.0 alone still announced the newest first;
//     no Debian release ships it, and it counts as 0.20 here;
//   wlroots built in (unstable's phoc), Hyprland (no wlroots): oldest first;
//   Mir (miriway): in its stacking order, which no fixed rule turns into
//     the order the windows were made in.
// Wherever no shared wlroots up to 0.19 is read, the list is taken as
// announced.
#pragma once

#include <cstdint>

// Whether a compositor linked against the wlroots of this DT_NEEDED name
// announces newest first: "libwlroots.so.N" (a number alone: the sonames of
// 0.17 and before), or "libwlroots-0.M.so" or "libwlroots.so.0.M" (either
// perhaps with more after it) with M up to 19. false for any other name.
bool wlr_library_announces_newest_first(const char* library);

// Whether the compositor at the other end of the connected Wayland socket
// fd does, read from its executable (socket_peer_pid, process_needed_find)
// by deadline_ms, on a thread of its own (deadline_job.h); false wherever
// that cannot be read, also when the file's file system does not answer in
// time, and at once while such a read of the same file is under way.
bool wlr_compositor_announces_newest_first(int fd, int64_t deadline_ms);
