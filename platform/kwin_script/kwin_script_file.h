// The file a request's KWin script is loaded from: KWin reads scripts only
// from files. It lives for as long as KWin takes to read it, under
// XDG_RUNTIME_DIR, and an interruption cannot leave it behind.
#pragma once

#include <signal.h>

#include <cstddef>

constexpr size_t KWIN_SCRIPT_FILE_ROOM = 4096;  // PATH_MAX

struct KwinScriptFile {
    char path[KWIN_SCRIPT_FILE_ROOM];  // "" when there is no file
    sigset_t previous_mask;
};

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT on this thread, then writes
// length bytes of text to a new file of a unique name of its own under
// XDG_RUNTIME_DIR, mode 0600, made with O_EXCL. The signals stay held
// until kwin_script_file_remove, so that the file goes before a Ctrl-C or
// a kill takes effect. false, with the mask restored and no file, when
// XDG_RUNTIME_DIR is unset, empty or not absolute, or the text cannot be
// written whole.
bool kwin_script_file_write(KwinScriptFile* file, const char* text, size_t length);

// Unlinks the file and restores the signal mask: a signal that came
// meanwhile is delivered then. Nothing when there is no file.
void kwin_script_file_remove(KwinScriptFile* file);
