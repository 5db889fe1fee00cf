// One monitoring loop as a line of text, CSV or JSON. All three take their
// fields from the session recorder's row, so they name and format every value
// the same way a recorded session does.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "engine/reading.h"
#include "session/row.h"

namespace openframe::cli {

// What comes before the first loop: the CSV header, nothing otherwise.
std::string loop_header(MonitorForm form);

// The loop's line, ended by a newline (CRLF in CSV, as the session file).
std::string loop_line(MonitorForm form, const engine::Reading& loop, const session::Stamp& stamp);

// An event between the loops ("alarm current>650") as a row of its own in
// CSV and JSON; nothing in text, where messages go to standard error.
std::string event_line(MonitorForm form, const std::string& text, const session::Stamp& stamp);

}  // namespace openframe::cli
