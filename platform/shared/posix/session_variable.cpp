#include "platform/shared/posix/session_variable.h"

#include <cstdlib>

const char* session_variable(const char* name)
{
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}
