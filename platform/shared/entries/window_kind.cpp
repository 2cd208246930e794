// The window kinds' one table: which of them a task switcher offers.
#include "platform/shared/entries/window_kind.h"

#include <cstring>

#include "platform/interface/switch_list.h"

namespace {

struct KindRow {
    WindowKind kind;
    bool offered;  // by a task switcher, unless the window skips it
};

// What the desktops' own switchers offer alike: the windows an application
// is used through. The rest belong to another window (a palette, a menu),
// go by themselves (a tooltip, a notification, a splash screen) or are
// the desktop's own (a dock, the desktop); one the desktop names and kova
// does not know is offered no more than those.
constexpr KindRow KINDS[] = {
    {KIND_NORMAL, true},         {KIND_DIALOG, true},   {KIND_UTILITY, false},
    {KIND_TOOLBAR, false},       {KIND_MENU, false},    {KIND_TOOLTIP, false},
    {KIND_NOTIFICATION, false},  {KIND_SPLASH, false},  {KIND_DOCK, false},
    {KIND_DESKTOP, false},       {KIND_DND, false},     {KIND_OTHER, false},
};
static_assert(sizeof KINDS / sizeof KINDS[0] == KIND_COUNT);

constexpr bool in_enum_order()
{
    for (size_t i = 0; i < KIND_COUNT; i++)
        if (KINDS[i].kind != WindowKind(i))
            return false;
    return true;
}
static_assert(in_enum_order());

}  // namespace

uint32_t window_kind_jump(WindowKind kind, bool skipped)
{
    bool offered = kind < KIND_COUNT && KINDS[kind].offered && !skipped;
    return offered ? SWL_JUMPABLE : SWL_NOTJUMPABLE;
}

WindowKind window_kind_named(const WindowKindName* names, size_t count,
                             const char* text, size_t length, WindowKind otherwise)
{
    for (size_t i = 0; i < count; i++)
        if (strlen(names[i].name) == length && memcmp(names[i].name, text, length) == 0)
            return names[i].kind;
    return otherwise;
}
