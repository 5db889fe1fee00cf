// SIGINT and SIGTERM only raise a flag while a StopSignals lives: the tick
// that sees it ends the command in order, with the line being written
// finished, the board put back and the port let go.
#pragma once

namespace openframe::cli {

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that came, 0 while none has.
    static int caught();

  private:
    using Handler = void (*)(int);
    Handler old_int_;
    Handler old_term_;
};

}  // namespace openframe::cli
