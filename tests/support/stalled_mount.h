// kova-test-stall-fs mounted in a private temporary folder, by the user
// the tests run as (as root, libfuse mounts itself; otherwise through the
// setuid fusermount3), and unmounted again before the folder goes.
#pragma once

#include <string>

#include "tests/support/held_program.h"

struct StalledMount {
    std::string folder;      // the private folder, holding the two below
    std::string mountpoint;  // folder/mnt
    std::string content;     // folder/content: the bytes served
    std::string file;        // the file served: mountpoint/NAME
    HeldProgram server;      // says "held MODE" as it holds a request
};

// Why no FUSE file system can be mounted here ("" when one can): no
// /dev/fuse, or neither root nor fusermount3.
std::string fuse_unavailable();

// Mounts program (kova-test-stall-fs) serving bytes as NAME, holding the
// requests of mode (lookup, open, read, none). On failure, what the
// program said is in error.
bool stalled_mount_start(StalledMount* mount, const char* program, const std::string& name,
                         const std::string& bytes, const char* mode, std::string* error);

// How many requests it has held so far, by what it has said up to now.
int stalled_mount_held(StalledMount* mount);

// Lets the held requests go, stops the program and unmounts (lazily when
// the program could not unmount), then removes the folder, but never while
// anything is still mounted on it: false then, and the folder stays.
bool stalled_mount_stop(StalledMount* mount);
