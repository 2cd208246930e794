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

// "kova-PID-A-B" from the process id and the unique bus name ":A.B".
constexpr uint32_t KWIN_SCRIPT_NAME_ROOM = 48;

// The script's name for the request of process pid on the connection
// unique_name: unique while the bus lives, since the bus never gives a
// unique name twice. false when unique_name is not one.
bool kwin_script_name(uint32_t pid, const char* unique_name,
                      char (&name)[KWIN_SCRIPT_NAME_ROOM]);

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
