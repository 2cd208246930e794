// What the benches on a desktop whose programs run as the session's user
// (KWin, GNOME Shell) share: the delaying proxies' delay, the bench's
// windows, and the three samplings of a window count.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/sway_test_desktop.h"

// Asks each of the count proxies (kova-delay-proxy, run as session
// programs) to hold every chunk delay_us each way from now on; false, said
// on stderr with the bench's name, when one did not confirm within
// timeout_ms.
bool proxies_delay(SessionProgram* proxies, int count, int delay_us, int timeout_ms,
                   const char* bench);

// The windows - 2 fillers' titles ("Window N"), made before the pair.
std::vector<std::string> filler_titles(int windows);

// Starts kova-test-wl (test_wl) with a window for each title and, once it
// is ready, waits until listed() (the desktop asked from outside) holds;
// false when either does not come within timeout_ms or a stop signal came.
bool windows_made(SessionProgram* program, const std::string& test_wl,
                  const std::vector<std::string>& variables,
                  const std::vector<std::string>& titles, int timeout_ms,
                  const std::function<bool()>& listed);

// The samplings of a window count, in turn: sample(DIRECT) straight to the
// desktop; sample(UNDELAYED) through the proxies at no delay; and
// sample(DELAYED) at delay_us, from which the round trips are counted.
// The proxies' delay is 0 again afterwards. False when a proxy failed or a
// stop signal came.
enum Sampling { DIRECT, UNDELAYED, DELAYED };
bool sample_three_ways(SessionProgram* proxies, int count, int delay_us, int timeout_ms,
                       const char* bench, const std::function<void(Sampling)>& sample);
