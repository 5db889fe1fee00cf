// --trace FILE: the wire's last minutes, kept while the command runs and
// written when it ends, however it ends. The file is made before the port
// opens, so a file that cannot be written stops the command before it
// touches the board.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "session/durable_file.h"
#include "session/wire_trace.h"

namespace openframe::cli {

class TraceFile {
  public:
    // Throws UsageError when the file exists or cannot be made.
    TraceFile(const std::filesystem::path& file, bool overwrite);
    // Writes the trace; a failure is said on standard error.
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    session::WireTrace& trace() { return trace_; }

  private:
    std::filesystem::path path_;
    std::unique_ptr<session::DurableFile> file_;
    session::WireTrace trace_;
};

// The trace every connection of this command taps; none without --trace.
session::WireTrace* command_trace();
void set_command_trace(session::WireTrace* trace);

}  // namespace openframe::cli
