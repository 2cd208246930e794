// Runs a program to its end and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int exit_code;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

ProgramRun run_program(const std::vector<std::string>& argv);
