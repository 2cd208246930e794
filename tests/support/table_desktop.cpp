// The table's windows, the same on every desktop of the table.
#include "tests/support/table_desktop.h"

const char* const TABLE_TITLES[TABLE_WINDOWS] = {
    "Mail - Inbox",
    "Mail - Drafts",
    "Editor - notes.txt",
    "Hidden - minimized",
};
