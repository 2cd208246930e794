// The file a request's KWin script is loaded from: KWin reads scripts only
// from files. It is an anonymous file in memory (memfd), named to KWin as
// "/proc/PID/fd/N" of kova's own process: it is gone when kova closes it
// or ends, SIGKILL included, and no name of it is ever on a file system.
#pragma once

#include <cstddef>

// "/proc/" and two decimal numbers of 32 bits, with "/fd/" and the NUL.
constexpr size_t KWIN_SCRIPT_FILE_ROOM = 48;

struct KwinScriptFile {
    char path[KWIN_SCRIPT_FILE_ROOM];  // "" when there is no file
    int fd;                            // valid only with a path
};

// Writes length bytes of text to a new anonymous file (close-on-exec,
// mode 0600, sealed against any change once written), open on this
// process, and names it in path. The process must be dumpable: KWin, a
// process of the same user, can open another's /proc/PID/fd only then.
// false, with no file, when it is not, or the text cannot be written
// whole.
bool kwin_script_file_write(KwinScriptFile* file, const char* text, size_t length);

// Closes the file, which then is gone. Nothing when there is none.
void kwin_script_file_remove(KwinScriptFile* file);
