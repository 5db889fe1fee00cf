/*
 * Keeps a wire trace in memory while a command runs and appends it to its file in one piece at the
 * end. A global pointer that owns nothing shares it: the constructor publishes the trace and the
 * destructor withdraws it.
 */
#include "cli/trace.h"

#include <cstdio>
#include <sstream>

#include "cli/errors.h"

namespace openframe::cli {

namespace {
session::WireTrace* the_trace = nullptr;
}  // namespace

session::WireTrace* command_trace() {
    return the_trace;
}

void set_command_trace(session::WireTrace* trace) {
    the_trace = trace;
}

TraceFile::TraceFile(const std::filesystem::path& file, bool overwrite) : path_(file) {
    try {
        file_ = std::make_unique<session::DurableFile>(
            file, overwrite ? session::Overwrite::Yes : session::Overwrite::No);
    } catch (const session::RecordError& error) {
        throw UsageError(std::string("--trace: ") + error.what() + "; nothing was sent");
    }
    // Comes last, because a constructor that throws gets no destructor call to take the pointer
    // back.
    set_command_trace(&trace_);
}

TraceFile::~TraceFile() {
    set_command_trace(nullptr);
    std::ostringstream text;
    trace_.write(text);
    // An exception leaving a destructor would end the program, so this one stops here.
    try {
        file_->append(text.str());
    } catch (const session::RecordError& error) {
        std::fprintf(stderr, "openframe-cli: --trace: %s\n", error.what());
    }
}

}  // namespace openframe::cli
