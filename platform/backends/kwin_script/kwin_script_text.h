// The text of the KWin script of one request: kwin-script/kova-switch.js,
// embedded at build time, after the request's values. Pure, so tests feed
// values.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the script answers: the object kova exports on its own connection.
inline constexpr char KWIN_SCRIPT_PATH[] = "/org/kova/KWinScript";
inline constexpr char KWIN_SCRIPT_INTERFACE[] = "org.kova.KWinScript";

// How long a script may stay loaded in KWin, whatever becomes of kova.
constexpr uint32_t KWIN_SCRIPT_LINGER_MS = 5000;

// "kova-" and 32 hex digits, with room to spare.
constexpr uint32_t KWIN_SCRIPT_NAME_ROOM = 48;

// A new name for a request's script: "kova-" and 128 bits of the kernel's
// random source, drawn apart from the secret (every client of the bus may
// hear the name). KWin refuses to load a script under a name that one
// already loaded has: no other program can hold a name before it is drawn,
// as it could one made of the process id and the bus name. false, with
// name "", when the kernel gives no random bytes.
bool kwin_script_name_make(char (&name)[KWIN_SCRIPT_NAME_ROOM]);

// The whole script for kova on unique_name, loaded as script_name, that
// brings secret (kwin_script_secret.h) in its calls, into text (room bytes
// with its NUL); its length, or 0 when a value fails its check (a unique
// name ":digits.digits"; a name of a-z, 0-9 and "-"; a secret of 32 hex
// digits) or the text does not fit. No other text than those checked
// values reaches the script.
size_t kwin_script_text(const char* unique_name, const char* script_name, const char* secret,
                        char* text, size_t room);

// The room kwin_script_text needs at most.
size_t kwin_script_text_room();

// Room for a window's internalId and its NUL.
constexpr uint32_t KWIN_WINDOW_ID_ROOM = 64;

// An internalId as KWin writes them, "{8-4-4-4-12}" of hex digits: only
// hex digits, "{", "}" and "-", 1 to 63 bytes.
bool kwin_window_id_valid(const char* id);
