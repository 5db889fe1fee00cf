// The commands that ask the board something or tell it something once:
// each opens the port, does its work through the poll cycle and lets go.
#pragma once

#include <ostream>

#include "cli/command_line.h"

namespace openframe::cli {

// How long a first pass or a monitoring loop may take before the board counts
// as silent: a first pass needs eleven ticks, a loop seven.
inline constexpr std::chrono::seconds kAnswerTimeout{3};

void run_info(const Invocation& inv, std::ostream& out);
void run_get(const Invocation& inv, std::ostream& out);
void run_set(const Invocation& inv, std::ostream& out);
void run_action(const Invocation& inv);
void run_ports(std::ostream& out);

}  // namespace openframe::cli
