// The console program's main procedure.
#pragma once

// argc and argv as main receives them. Returns the exit code: 0 FOCUS,
// 1 READY, 2 ERROR (also after the usage box, for no word at all).
// libkova-cli.so's one export, with C linkage.
extern "C" __attribute__((visibility("default"))) int kova_main(int argc,
                                                               const char* const* argv);
