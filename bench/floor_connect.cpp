// kova_floor_connect: the least any X client costs, the benchmark's first
// floor. Connects to DISPLAY, makes one round trip and leaves; exit 0, or 1
// when the server could not be reached.
#include <cstdlib>

#include <xcb/xcb.h>

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_get_input_focus_reply_t* focus = nullptr;
    if (!xcb_connection_has_error(connection))
        focus = xcb_get_input_focus_reply(
            connection, xcb_get_input_focus(connection), nullptr);
    bool answered = focus != nullptr;
    free(focus);
    xcb_disconnect(connection);
    return answered ? 0 : 1;
}
