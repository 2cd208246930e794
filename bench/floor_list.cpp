// kova_floor_list: the least a client costs that reads what kova reads of
// every window, the benchmark's listing floor. One batch of atoms, the root's
// _NET_CLIENT_LIST, then one batch of _NET_WM_NAME, _NET_WM_STATE and
// _NET_WM_WINDOW_TYPE for every window: four round trips, the connection's
// own included, whatever the number of windows. Exit 0, or 1 when a step
// failed.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

enum { CLIENT_LIST, WM_NAME, WM_STATE, WM_WINDOW_TYPE, UTF8, ATOM_COUNT };
const char* const ATOM_NAMES[ATOM_COUNT] = {
    "_NET_CLIENT_LIST", "_NET_WM_NAME", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE",
    "UTF8_STRING"};

constexpr uint32_t LIST_LONGS_MAX = 1 << 16;
constexpr uint32_t NAME_LONGS = 64;  // 256 bytes, past the 60 compared
constexpr uint32_t ATOMS_LONGS = 32;
constexpr uint32_t WINDOWS_MAX = 1 << 14;

// Up to WINDOWS_MAX windows, so that the cookies fit a fixed buffer.
xcb_get_property_cookie_t cookies[WINDOWS_MAX][3];

bool intern_atoms(xcb_connection_t* connection, xcb_atom_t* atoms)
{
    xcb_intern_atom_cookie_t asked[ATOM_COUNT];
    for (int i = 0; i < ATOM_COUNT; i++)
        asked[i] = xcb_intern_atom(connection, 0, uint16_t(strlen(ATOM_NAMES[i])),
                                   ATOM_NAMES[i]);
    bool all = true;
    for (int i = 0; i < ATOM_COUNT; i++) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, asked[i], nullptr);
        all = all && reply;
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
    }
    return all;
}

// Reads every window's three properties; false when a reply is missing.
bool read_windows(xcb_connection_t* connection, const xcb_atom_t* atoms,
                  const xcb_window_t* windows, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        cookies[i][0] = xcb_get_property(connection, 0, windows[i],
                                         atoms[WM_NAME], atoms[UTF8], 0,
                                         NAME_LONGS);
        cookies[i][1] = xcb_get_property(connection, 0, windows[i],
                                         atoms[WM_STATE], XCB_ATOM_ATOM, 0,
                                         ATOMS_LONGS);
        cookies[i][2] = xcb_get_property(connection, 0, windows[i],
                                         atoms[WM_WINDOW_TYPE], XCB_ATOM_ATOM, 0,
                                         ATOMS_LONGS);
    }
    // Waiting for a reply flushes only up to its own request; without this
    // the requests still in xcb's buffer would go out a round trip late.
    xcb_flush(connection);
    bool all = true;
    for (uint32_t i = 0; i < count; i++)
        for (int k = 0; k < 3; k++) {
            xcb_get_property_reply_t* reply =
                xcb_get_property_reply(connection, cookies[i][k], nullptr);
            all = all && reply;
            free(reply);
        }
    return all;
}

bool list_windows(xcb_connection_t* connection, int screen_number)
{
    xcb_screen_iterator_t screens =
        xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem; i++)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    xcb_atom_t atoms[ATOM_COUNT];
    if (!intern_atoms(connection, atoms))
        return false;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screens.data->root, atoms[CLIENT_LIST],
                         XCB_ATOM_WINDOW, 0, LIST_LONGS_MAX),
        nullptr);
    if (!list || list->format != 32) {
        free(list);
        return false;
    }
    uint32_t count = uint32_t(xcb_get_property_value_length(list)) / 4;
    bool read = count <= WINDOWS_MAX &&
        read_windows(connection, atoms,
                     static_cast<const xcb_window_t*>(xcb_get_property_value(list)),
                     count);
    free(list);
    return read;
}

}  // namespace

int main()
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    bool listed = !xcb_connection_has_error(connection) &&
        list_windows(connection, screen);
    xcb_disconnect(connection);
    return listed ? 0 : 1;
}
