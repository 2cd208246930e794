// kova-list's main procedure, and the listing it makes.
#pragma once

#include <cstdio>

// argc and argv as main receives them: kova-list's options (-h, --help,
// --version, --titles, -- to end them), then the words as kova takes them.
// Lists the session's window list on out, or says on err why no route
// serves the session; --titles writes only the titles of the jumpable
// windows on out, one a line, and nothing on err. Returns the exit code:
// 0 listed (or the help or the version written), 2 no route serves the
// session or its desktop did not answer, or a word that is no option (said
// on err). Never switches.
int list_windows(int argc, const char* const* argv, FILE* out, FILE* err);

// The same on the standard streams: libkova-list.so's one export, with C
// linkage.
extern "C" __attribute__((visibility("default"))) int kova_list_main(int argc,
                                                                    const char* const* argv);
