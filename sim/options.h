// The simulator's command line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/faults.h"

namespace openframe::sim {

// A command line the simulator cannot run with; what() says why.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The board's status changes by itself once, as a fault would raise it.
struct StatusChange {
    double after = 0.0;  // seconds since the start
    char code = '0';
    friend bool operator==(const StatusChange&, const StatusChange&) = default;
};

struct Options {
    BoardConfig board;
    Fault fault = Fault::None;
    int fault_every = 3;
    int fault_times = 0;                 // 0: the fault never ends
    std::optional<double> hangup_after;  // seconds
    std::optional<StatusChange> status_after;
    int deliver_in = 1;          // bytes handed to the pty at once
    std::string link_path;       // empty: no symlink
    std::string log_path;        // empty: no frame log
    bool overwrite_log = false;  // an existing log file may be replaced
    bool help = false;
    bool version = false;
};

// The arguments after the program name. Throws UsageError.
Options parse_options(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace openframe::sim
