/*
 * One process-wide flag links the handler to whoever polls caught(); a StopSignals installs the
 * handler when made and puts the former ones back when destroyed.
 */
#include "cli/stop_signals.h"

#include <atomic>
#include <csignal>

namespace openframe::cli {

namespace {

std::atomic<int> stop_signal{0};
// An atomic may be touched from a signal handler only when it is lock-free.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_stop_signal(int sig) {
    stop_signal.store(sig);
}

}  // namespace

StopSignals::StopSignals()
    : old_int_(std::signal(SIGINT, note_stop_signal)),
      old_term_(std::signal(SIGTERM, note_stop_signal)) {}

StopSignals::~StopSignals() {
    std::signal(SIGINT, old_int_);
    std::signal(SIGTERM, old_term_);
}

int StopSignals::caught() {
    return stop_signal.load();
}

}  // namespace openframe::cli
