// The session's environment as the backends read it.
#pragma once

// The variable's value, or nullptr when it is unset or empty: an empty
// variable names no desktop, and never stands for a default one.
const char* session_variable(const char* name);
