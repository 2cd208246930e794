// GNOME Shell's route in kova-list's words, and the facts its advice
// names: where this kova's copy of the extension lies, where the user's
// extensions go, and which copy the shell runs.
#include "platform/backends/gnome/gnome_texts.h"

#include <unistd.h>

#include <cstring>

#include "platform/backends/gnome/gnome_extension_copies.h"
#include "platform/shared/posix/data_folders.h"

// What the texts share: the shell reads an extension's files only as it
// starts, and the command that enables kova's.
#define GNOME_SERVES "kova-list: GNOME Shell serves kova only through kova's extension kova@kova.invalid"
#define GNOME_LOG_OUT                                                          \
    "log out and back in once (GNOME Shell under Wayland cannot restart\n"   \
    "  in place, and it reads an extension's files only as it starts)"
#define GNOME_ENABLE "    gnome-extensions enable kova@kova.invalid\n"

const StepText GNOME_EXTENSION_UNKNOWN = {
    GNOME_SERVES ",\n"
    "which is not installed. To install this kova's copy:\n"
    "    mkdir -p {user_folder} && cp -r {own_copy} {user_folder}/\n"
    "  then " GNOME_LOG_OUT ",\n"
    "  and enable it:\n" GNOME_ENABLE,
    false,
};

const StepText GNOME_EXTENSION_DISABLED = {
    GNOME_SERVES ",\n"
    "which is installed but disabled:\n"
    "  {detail}\n"
    "  To enable it (no log-out needed):\n" GNOME_ENABLE,
    false,
};

const StepText GNOME_EXTENSION_OUT_OF_DATE = {
    "kova-list: GNOME Shell {version} has kova's extension as out of date:\n"
    "  {detail}\n"
    "Its metadata.json lists the releases of the shell it was made for, and this one\n"
    "is not among them.\n"
    "  A kova whose extension lists {major} is the fix. Until then, add \"{major}\" to the\n"
    "  shell-version list of its metadata.json, or turn the shell's check off for\n"
    "  every extension:\n"
    "    gsettings set org.gnome.shell disable-extension-version-validation true\n"
    "  then " GNOME_LOG_OUT ".\n",
    false,
};

const StepText GNOME_EXTENSION_ERROR = {
    "kova-list: GNOME Shell could not run kova's extension: {error:the shell gave no message}\n"
    "  {detail}\n"
    "  `gnome-extensions info kova@kova.invalid` and the shell's messages in the\n"
    "  journal (journalctl --user -b) tell more.\n",
    false,
};

const StepText GNOME_EXTENSION_SILENT = {
    "kova-list: GNOME Shell has kova's extension enabled, and yet it did not answer\n"
    "kova's List:\n"
    "  {detail}\n"
    "  `gnome-extensions info kova@kova.invalid` and the shell's messages in the\n"
    "  journal (journalctl --user -b) tell more.\n",
    false,
};

namespace {

// In place of "not installed": installed where the shell looks, after it
// started.
const StepText GNOME_SINCE_LOGIN = {
    GNOME_SERVES ",\n"
    "which this shell does not know: it was installed after the session started, in\n"
    "  {found}\n"
    "  To use it, " GNOME_LOG_OUT ",\n"
    "  and enable it:\n" GNOME_ENABLE,
    false,
};

// After a step of a copy that runs and fails, when it is not this kova's.
const StepText GNOME_OTHER_COPY = {
    "  The shell runs a copy other than this kova's, which lies in\n"
    "  {own_copy}\n"
    "  To put this kova's in its place:\n"
    "    rm -rf {detail} && mkdir -p {user_folder} && cp -r {own_copy} {user_folder}/\n"
    "  then " GNOME_LOG_OUT ".\n",
    false,
};

ReportFact* fact_add(RouteFacts* facts, const char* name)
{
    ReportFact* fact = &facts->fact[facts->count++];
    fact->name = name;
    return fact;
}

void gnome_facts(const DesktopReport* report, const char* program, RouteFacts* facts)
{
    char(&own_copy)[PATH_MAX] = fact_add(facts, "own_copy")->value;
    gnome_own_copy(program, own_copy);
    gnome_user_folder(fact_add(facts, "user_folder")->value);
    char* major = fact_add(facts, "major")->value;
    size_t length = strcspn(report->version, ".");
    memcpy(major, report->version, length);
    major[length] = '\0';
    ReportFact* found = fact_add(facts, "found");
    if (report->step == &GNOME_EXTENSION_UNKNOWN && gnome_copy_found(found->value))
        facts->instead = &GNOME_SINCE_LOGIN;
    // Whether the shell runs a copy other than this kova's, which this
    // kova's could replace.
    bool runs = report->step == &GNOME_EXTENSION_OUT_OF_DATE ||
        report->step == &GNOME_EXTENSION_ERROR || report->step == &GNOME_EXTENSION_SILENT;
    char metadata[PATH_MAX];
    if (runs && report->detail[0] && path_join(metadata, own_copy, "metadata.json") &&
        access(metadata, F_OK) == 0 && !gnome_same_copy(report->detail, own_copy))
        facts->also = &GNOME_OTHER_COPY;
}

}  // namespace

// kova's GNOME Shell extension, over the session bus
const RouteText GNOME_ROUTE = {"GNOME Shell through kova's extension kova@kova.invalid",
                               {"DBUS_SESSION_BUS_ADDRESS"}, true, gnome_facts};
