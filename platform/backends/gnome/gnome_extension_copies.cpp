// Where the copies of kova's GNOME Shell extension lie.
#include "platform/backends/gnome/gnome_extension_copies.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/shared/posix/data_folders.h"

const char GNOME_EXTENSION_UUID[] = "kova@kova.invalid";

namespace {

const char EXTENSIONS[] = "gnome-shell/extensions";

bool copy_in(const char* folder, char (&path)[PATH_MAX])
{
    char extensions[PATH_MAX], metadata[PATH_MAX];
    return folder[0] && path_join(extensions, folder, EXTENSIONS) &&
        path_join(path, extensions, GNOME_EXTENSION_UUID) &&
        path_join(metadata, path, "metadata.json") && access(metadata, F_OK) == 0;
}

}  // namespace

void gnome_own_copy(const char* program, char (&path)[PATH_MAX])
{
    // A build tree holds its extension below the folder of its kova-list;
    // no path of the tree is built into kova, so that the same source
    // builds the same bytes wherever it is built.
    const char* slash = strrchr(program, '/');
    size_t folder = slash ? size_t(slash - program) + 1 : 0;
    char metadata[PATH_MAX];
    int built = snprintf(path, sizeof path, "%.*s%s", int(folder), program,
                         KOVA_LIST_BUILT_EXTENSION);
    if (folder && built > 0 && size_t(built) < sizeof path &&
        path_join(metadata, path, "metadata.json") && access(metadata, F_OK) == 0)
        return;
    snprintf(path, sizeof path, "%s", KOVA_LIST_INSTALLED_EXTENSION);
}

void gnome_user_folder(char (&path)[PATH_MAX])
{
    char folder[PATH_MAX];
    data_folder(0, folder);
    if (!folder[0] || !path_join(path, folder, EXTENSIONS))
        path[0] = '\0';
}

bool gnome_copy_found(char (&path)[PATH_MAX])
{
    char folder[PATH_MAX];
    for (uint32_t i = 0; data_folder(i, folder); i++)
        if (copy_in(folder, path))
            return true;
    path[0] = '\0';
    return false;
}

bool gnome_same_copy(const char* one, const char* other)
{
    char paths[2][PATH_MAX];
    if (!path_join(paths[0], one, "extension.js") || !path_join(paths[1], other, "extension.js"))
        return false;
    FILE* files[2] = {fopen(paths[0], "re"), fopen(paths[1], "re")};
    bool same = files[0] && files[1];
    while (same) {
        int a = fgetc(files[0]), b = fgetc(files[1]);
        same = a == b;
        if (a == EOF)
            break;
    }
    for (FILE* file : files)
        if (file)
            fclose(file);
    return same;
}
