// serve: the board as a SCPI instrument on a TCP port until SIGINT or
// SIGTERM, for test stations that drive many steps over one connection.
#pragma once

#include "cli/command_line.h"
#include "cli/errors.h"

namespace openframe::cli {

// Done after SIGTERM, Interrupted after SIGINT. A lost line is waited for
// and reopened; only a port that does not open at the start ends it.
ExitCode run_serve(const Invocation& inv);

}  // namespace openframe::cli
