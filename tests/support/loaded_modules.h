// Which of kova's backend modules a run loaded, in the dynamic loader's
// own account of it: the run has LD_DEBUG=files and
// LD_DEBUG_OUTPUT=FOLDER/ld in its environment (loaded_modules_variables),
// and the loader writes FOLDER/ld.PID for each process.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> loaded_modules_variables(const std::string& folder);

// The libkova-*.so files that were loaded with dlopen, by file name, in
// the order loaded, each followed by a space: "libkova-sway.so ".
std::string loaded_modules(const std::string& folder);
