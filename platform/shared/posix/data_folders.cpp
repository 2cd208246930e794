// The XDG data folders from the session's variables.
#include "platform/shared/posix/data_folders.h"

#include <cstdio>
#include <cstring>

#include "platform/shared/posix/session_variable.h"

namespace {

const char DEFAULT_DATA_DIRS[] = "/usr/local/share:/usr/share";

}  // namespace

bool path_join(char (&path)[PATH_MAX], const char* folder, const char* name)
{
    int length = snprintf(path, sizeof path, "%s/%s", folder, name);
    if (length < 0 || size_t(length) >= sizeof path) {
        path[0] = '\0';
        return false;
    }
    return true;
}

bool data_folder(uint32_t i, char (&folder)[PATH_MAX])
{
    folder[0] = '\0';
    if (i == 0) {
        const char* home = session_variable("XDG_DATA_HOME");
        if (home && strlen(home) < sizeof folder)
            strcpy(folder, home);
        else if (!home && session_variable("HOME"))
            path_join(folder, session_variable("HOME"), ".local/share");
        return true;
    }
    const char* dirs = session_variable("XDG_DATA_DIRS");
    const char* at = dirs ? dirs : DEFAULT_DATA_DIRS;
    for (uint32_t n = 1;; n++) {
        while (*at == ':')
            at++;
        if (*at == '\0')
            return false;
        size_t length = strcspn(at, ":");
        if (n == i) {
            if (length < sizeof folder) {
                memcpy(folder, at, length);
                folder[length] = '\0';
            }
            return true;
        }
        at += length;
    }
}
