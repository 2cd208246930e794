/*
 * Switches on the dynamic loader's file log through a program's environment, and after the run
 * reads the ld.PID logs back from the same folder to list the kova modules opened at run time.
 */
#include "tests/support/loaded_modules.h"

#include <filesystem>
#include <fstream>

std::vector<std::string> loaded_modules_variables(const std::string& folder)
{
    return {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + folder + "/ld"};
}

std::string loaded_modules(const std::string& folder)
{
    std::string loaded;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind("ld.", 0) != 0)
            continue;
        std::ifstream file(entry.path());
        // "  PID:	file=/path/libkova-sway.so [0];  dynamically loaded by ..."
        for (std::string line; std::getline(file, line);) {
            size_t name = line.find("file=");
            size_t module = name == std::string::npos ? name : line.find("/libkova-", name);
            if (module == std::string::npos ||
                line.find("dynamically loaded") == std::string::npos)
                continue;
            // Cuts out the bare file name: in /path/libkova-sway.so [0]; module is at the last
            // slash and end at the blank, which leaves libkova-sway.so.
            size_t end = line.find_first_of(" \t[;", module);
            loaded += line.substr(module + 1, end - module - 1) + " ";
        }
    }
    return loaded;
}
