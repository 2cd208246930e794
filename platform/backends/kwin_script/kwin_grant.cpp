// Looking for the .desktop file that grants a program KWin's window
// management.
#include "platform/backends/kwin_script/kwin_grant.h"

#include <dirent.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/shared/posix/data_folders.h"

namespace {

const char INTERFACE[] = "org_kde_plasma_window_management";
// Folders below applications/ that are searched (kde4/, vendor folders).
constexpr int FOLDER_DEPTH = 3;
constexpr size_t LINE_ROOM = 4096;

// The length test comes first, so text + length - tail_length cannot point before the start of
// text.
bool ends_with(const char* text, const char* tail)
{
    size_t length = strlen(text), tail_length = strlen(tail);
    return length >= tail_length && strcmp(text + length - tail_length, tail) == 0;
}

// The interface as one item of a list separated by , or ;.
bool lists_interface(const char* value)
{
    size_t length = strlen(INTERFACE);
    // After a rejected hit the search resumes one byte further, so a longer name that contains
    // this one does not hide a whole item later in the list: in
    // "org_kde_plasma_window_management_x,org_kde_plasma_window_management" the first hit fails on
    // the "_" after it and the second is accepted.
    for (const char* at = strstr(value, INTERFACE); at; at = strstr(at + 1, INTERFACE)) {
        // The test for the start of value must stay first: it keeps at[-1] from reading before the
        // string.
        bool starts = at == value || at[-1] == ',' || at[-1] == ';' || at[-1] == ' ';
        char after = at[length];
        // A line end counts as a separator because fgets leaves it in the line.
        if (starts && (after == '\0' || after == ',' || after == ';' || after == ' ' ||
                       after == '\n' || after == '\r'))
            return true;
    }
    return false;
}

// The executable that an Exec= value names: its first word, unquoted,
// after links; false for one that is no path to a file.
bool exec_program(const char* value, char (&real)[PATH_MAX])
{
    char word[PATH_MAX];
    bool quoted = value[0] == '"';
    const char* start = value + (quoted ? 1 : 0);
    size_t length = strcspn(start, quoted ? "\"" : " \t\r\n");
    // A bare command name is refused, not looked up in PATH; a word that fills the buffer is
    // refused to keep room for the NUL.
    if (length == 0 || length >= sizeof word || start[0] != '/')
        return false;
    memcpy(word, start, length);
    word[length] = '\0';
    return realpath(word, real) != nullptr;
}

// The two keys may come in either order, so the file is read to its end and both results are
// combined there. Only the first Exec= line decides names; later ones are passed over.
bool grants(const char* file, const char* program)
{
    FILE* in = fopen(file, "re");
    if (!in)
        return false;
    char line[LINE_ROOM];
    bool exec_seen = false, names = false, listed = false;
    while (fgets(line, sizeof line, in)) {
        if (!exec_seen && strncmp(line, "Exec=", 5) == 0) {
            exec_seen = true;
            char real[PATH_MAX];
            names = exec_program(line + 5, real) && strcmp(real, program) == 0;
        } else if (strncmp(line, "X-KDE-Wayland-Interfaces=", 25) == 0) {
            listed = listed || lists_interface(line + 25);
        }
    }
    fclose(in);
    return names && listed;
}

bool search(const char* folder, int depth, const char* program, char (&found)[PATH_MAX])
{
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    bool got = false;
    while (dirent* item = readdir(dir)) {
        // Besides hidden items this skips "." and "..", which would lead the search back into the
        // same folder or above it.
        if (item->d_name[0] == '.')
            continue;
        char path[PATH_MAX];
        if (!path_join(path, folder, item->d_name))
            continue;
        if (ends_with(item->d_name, ".desktop") && grants(path, program)) {
            memcpy(found, path, sizeof path);
            got = true;
            break;
        }
        // Some file systems report no type, so DT_UNKNOWN is tried as a folder too; for a plain
        // file opendir then fails and the search goes on.
        if (depth > 0 && (item->d_type == DT_DIR || item->d_type == DT_UNKNOWN) &&
            search(path, depth - 1, program, found)) {
            got = true;
            break;
        }
    }
    closedir(dir);
    return got;
}

}  // namespace

// Resolves program once, so that grants can compare two link-free paths with strcmp.
bool kwin_grant_find(const char* program, char (&found)[PATH_MAX])
{
    char real[PATH_MAX];
    if (!realpath(program, real))
        return false;
    char folder[PATH_MAX];
    for (uint32_t i = 0; data_folder(i, folder); i++) {
        char applications[PATH_MAX];
        if (folder[0] && path_join(applications, folder, "applications") &&
            search(applications, FOLDER_DEPTH, real, found))
            return true;
    }
    return false;
}
