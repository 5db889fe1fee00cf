// A file that is appended to line by line, each line on the disk before the
// call returns, so a kill or power loss costs at most the line being written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "session/regular_file.h"

namespace openframe::session {

// A recording that could not be started or went on; what() is the text shown
// to the operator and names the file.
class RecordError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Overwrite : bool { No, Yes };

class DurableFile {
  public:
    // Creates the file; an existing one is refused unless overwrite says so,
    // in which case it is emptied. Anything but a regular file is refused,
    // whatever overwrite says. Throws RecordError.
    DurableFile(const std::filesystem::path& file, Overwrite overwrite);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Writes all of text and waits until it is on the disk. On failure the
    // file is cut back to where it stood, so it never ends in half a line,
    // and RecordError is thrown.
    void append(std::string_view text);

    // Closes and deletes the file: a recording that never got its first line.
    void discard() noexcept;

  private:
    [[noreturn]] void fail(const std::error_code& error) const;

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;  // bytes known to be whole lines on the disk
};

}  // namespace openframe::session
