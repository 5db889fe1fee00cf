// monitor: one line per monitoring loop until a count, a duration or a
// signal ends it.
#pragma once

#include <ostream>

#include "cli/command_line.h"
#include "cli/errors.h"

namespace openframe::cli {

// Done after the count or duration or SIGTERM, Interrupted after SIGINT.
// Throws as the other commands do.
ExitCode run_monitor(const Invocation& inv, std::ostream& out);

}  // namespace openframe::cli
