// What one request of either front end comes to.
#pragma once

enum SwitchOutcome {
    FOCUS,  // the matching window, or the caller's own, now has the focus
    READY,  // check-only: a jumpable window matches; the focus did not move
    ERROR,  // no jumpable window matched, the pattern was empty, the
            // pattern was too long, or the desktop refused the switch
};
