// The commands that ask the board something or tell it something once:
// each opens the port, does its work through the poll cycle and lets go.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/command_line.h"
#include "cli/connected_board.h"

namespace openframe::cli {

// How long a first pass or a monitoring loop may take before the board counts
// as silent: a first pass needs eleven ticks, a loop seven.
inline constexpr std::chrono::seconds kAnswerTimeout{3};

// Waits for the next first pass and insists on the version and every setting
// recognised: a value the board did not clearly state is never shown or
// compared. A reply that misses its tick (a loaded machine, a server in
// between) spoils only its pass, so the pass is read again from the start,
// each value taken from the latest pass that recognised it; after three
// passes NoAnswerError names what is still missing.
engine::Reading complete_first_pass(ConnectedBoard& board, const std::string& what);

// Writes each value at the cycle's write slot (a value the board holds
// already sends nothing), then reads a fresh pass and returns it once the
// board reports every value written. Throws MismatchError naming the first
// setting the board did not take as written, NoAnswerError when the frames
// do not go out or the pass does not come.
engine::Reading write_and_read_back(ConnectedBoard& board, std::span<const Assignment> assignments);

void run_info(const Invocation& inv, std::ostream& out);
void run_get(const Invocation& inv, std::ostream& out);
void run_set(const Invocation& inv, std::ostream& out);
void run_action(const Invocation& inv);
void run_ports(std::ostream& out);

}  // namespace openframe::cli
