// kova-list's main procedure, and the listing it makes.
#pragma once

#include <cstdio>

// argc and argv as main receives them: the words as kova takes them. Lists
// the session's window list on out, or says on err why no route serves the
// session. Returns the exit code: 0 listed, 2 no route serves the session
// or its desktop did not answer. Never switches.
int list_windows(int argc, const char* const* argv, FILE* out, FILE* err);

// The same on the standard streams: libkova-list.so's one export, with C
// linkage.
extern "C" __attribute__((visibility("default"))) int kova_list_main(int argc,
                                                                    const char* const* argv);
