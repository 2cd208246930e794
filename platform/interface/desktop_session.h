// The request scope of the desktop calls: one front-end request opens one
// desktop session, which every desktop call of the request shares, and
// closes it before the request returns. Nothing outlives it.
#pragma once

#include "platform/interface/desktop_report.h"

// Starts the scope on the calling thread. The desktop itself is opened by
// the first desktop call inside it, so a request that makes none costs
// nothing. Scopes do not nest: a second begin on the same thread is ignored.
void desktop_session_begin();

// Closes whatever the scope opened (connection, handles, memory, the
// watchdog thread of the backend) and ends the scope. Safe without a begin.
void desktop_session_end();

// Within the scope, before its first desktop call: a route whose list
// fails then asks the desktop why, which may cost further calls within the
// request's time. kova-list asks this; kova and KOVA2 never do.
void desktop_session_diagnose();

// What the scope's desktop calls found out so far (desktop_report.h): the
// route that took the session or why none did, and whether the list failed.
void desktop_session_report(DesktopReport* report);

// The i-th of the variables that may name the session's desktop, each
// once, in the order the session asks them; nullptr past the last.
const char* desktop_session_variable(uint32_t i);
