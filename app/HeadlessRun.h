#pragma once
// The headless game: runs a play script (or a number of frames) on a game
// session and writes the trace, or a one-line summary without one.
#include "app/Bootstrap.h"
#include "app/CommandLine.h"

namespace App {

// Returns the exit status: 0, 1 for a failure to start, 2 for a bad script
// line (parse or run) or a malformed level table.
int RunHeadless(const Options& opts, const Platform& where);

}  // namespace App
