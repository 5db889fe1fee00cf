// preset: the board's seven settings saved to a file, or a file's settings
// put on the board, through the same preset files and checks as the panel.
#pragma once

#include <ostream>

#include "cli/command_line.h"

namespace openframe::cli {

// save: after a complete first pass, writes the board's version and settings
// with the time; sends queries only. load: checks the whole file before the
// port opens, then writes just the settings that differ from the board's,
// reads them back and prints them. Throws PresetFileError for a file that
// cannot be read, used or written, MismatchError when the board reports
// another value than the one written.
void run_preset(const Invocation& inv, std::ostream& out);

}  // namespace openframe::cli
