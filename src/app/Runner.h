// Runs a level headless (or, where the platform offers one, in a window) as the command line asks.
#pragma once

#include <iosfwd>

#include "app/CommandLine.h"
#include "app/Modules.h"

namespace app {

/// Returns the process exit status: 0 success, 1 run-time failure, 2 bad command line or level.
int Run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
