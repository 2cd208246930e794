// The secret of a request's KWin script: drawn for each request, written
// into the script's sealed text and nowhere else, and brought back by the
// script in every call it makes to kova. Any client of the bus can have
// KWin run a script of its own, whose calls come from KWin's connection
// just as kova's script's do: only the secret tells them apart.
#pragma once

#include <cstddef>

// 128 bits, as 32 lower-case hex digits and the NUL.
constexpr size_t KWIN_SCRIPT_SECRET_BYTES = 16;
constexpr size_t KWIN_SCRIPT_SECRET_ROOM = 2 * KWIN_SCRIPT_SECRET_BYTES + 1;

// A new secret from the kernel's random source (getrandom, never waiting
// for it). false, with secret "", when the kernel gives none.
bool kwin_script_secret_make(char (&secret)[KWIN_SCRIPT_SECRET_ROOM]);

// given is secret, compared in a time that does not depend on where they
// differ. false for a null given, and for an empty secret (none made).
bool kwin_script_secret_same(const char* given, const char (&secret)[KWIN_SCRIPT_SECRET_ROOM]);
