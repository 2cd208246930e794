// The framed help text both deliverables write when called with nothing.
#pragma once

enum UsageVariant {
    PROGRAM,  // the console program: KOVA on lines 2 and 4
    LIBRARY,  // the REXX library: KOVA2 on line 2, kova2 on line 4
};

// Writes the 15 lines of the variant to file descriptor 2, one write(2) per
// line, bytes as they stand (the frame is code page 437 and never converted).
// Failed or short writes are ignored, and a reader that went away does not
// raise SIGPIPE in the caller.
void print_usage_box(UsageVariant variant);
