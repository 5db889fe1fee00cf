// Why a command ends early, as exceptions carrying the message for stderr and
// the exit status scripts test for.
#pragma once

#include <stdexcept>
#include <string>

namespace openframe::cli {

enum class ExitCode : int {
    Done = 0,
    Usage = 2,
    PortUnavailable = 3,
    NoAnswer = 4,
    Mismatch = 5,
    LinkFailed = 6,
    Alarm = 7,
    Interrupted = 130,  // 128 + SIGINT, as shells report it
};

class CliError : public std::runtime_error {
  public:
    CliError(ExitCode code, const std::string& text) : std::runtime_error(text), code_(code) {}
    ExitCode code() const { return code_; }

  private:
    ExitCode code_;
};

// The command line is wrong; nothing was sent.
class UsageError : public CliError {
  public:
    explicit UsageError(const std::string& text) : CliError(ExitCode::Usage, text) {}
};

// A preset file that cannot be read, used or written: a wrong operand like
// any other, found before the board is written to.
class PresetFileError : public CliError {
  public:
    explicit PresetFileError(const std::string& text) : CliError(ExitCode::Usage, text) {}
};

// The port could not be opened; the text is the link's reason.
class PortError : public CliError {
  public:
    explicit PortError(const std::string& text) : CliError(ExitCode::PortUnavailable, text) {}
};

// The board stayed silent or its replies were not recognised.
class NoAnswerError : public CliError {
  public:
    explicit NoAnswerError(const std::string& text) : CliError(ExitCode::NoAnswer, text) {}
};

// The board reads back another value than the one written.
class MismatchError : public CliError {
  public:
    explicit MismatchError(const std::string& text) : CliError(ExitCode::Mismatch, text) {}
};

// A read or write failed after the port was open.
class LinkFailedError : public CliError {
  public:
    explicit LinkFailedError(const std::string& text) : CliError(ExitCode::LinkFailed, text) {}
};

// monitor: a limit was crossed for its loops in a row (after Stop, if asked).
class AlarmError : public CliError {
  public:
    explicit AlarmError(const std::string& text) : CliError(ExitCode::Alarm, text) {}
};

}  // namespace openframe::cli
