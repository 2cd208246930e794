// The atoms kova uses, interned in one pipelined batch per connection.
#pragma once

#include "platform/backends/x11/x11_session.h"

// Fills the session's atoms (those of session->ewmh that kova reads, and
// the ICCCM ones); false when the server did not answer them all.
bool x11_atoms_intern(X11Session* session);
