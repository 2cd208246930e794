/*
 * The route that wayland_open reports once the wlroots session has opened.
 */
#include "platform/backends/wlr/wlr_texts.h"

const RouteText WLR_ROUTE = {"wlroots foreign-toplevel (zwlr_foreign_toplevel_manager_v1)",
                             {"WAYLAND_DISPLAY"}, false, nullptr};
