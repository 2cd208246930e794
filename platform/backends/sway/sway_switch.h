// The switch on sway: a focus command for the view, confirmed by the seat.
#pragma once

#include "platform/backends/sway/sway_session.h"

// 0 once a seat's focus is the listed view id; 1 when id is no listed view,
// the command failed, or the focus did not come to it within a second (or
// by the request's deadline, when that is sooner).
uint32_t sway_switch_to(SwaySession* session, uint32_t id);
