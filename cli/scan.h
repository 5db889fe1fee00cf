// scan: steps the board's frequency through a range at a capped power, prints
// what it measured and where the resonance lies, and puts the board back.
#pragma once

#include <ostream>

#include "cli/command_line.h"
#include "cli/errors.h"

namespace openframe::cli {

// Done when every index was measured and the board restored; Interrupted
// after SIGINT or SIGTERM (restored). Throws NoAnswerError when the board
// stopped answering or left the ON status, LinkFailedError when the link
// failed: in every case after putting the board back as far as it could.
ExitCode run_scan(const Invocation& inv, std::ostream& out);

}  // namespace openframe::cli
