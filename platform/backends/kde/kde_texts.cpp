/*
 * Defines the constant route description that the header declares.
 */
#include "platform/backends/kde/kde_texts.h"

const RouteText KDE_ROUTE = {
    "KDE Plasma window management (org_kde_plasma_window_management)", {"WAYLAND_DISPLAY"}, true,
    nullptr};
