// Opening a file the operator named, whatever the name turns out to be. A
// FIFO would hold the open until someone came to its other end, and a
// device, a directory or a socket is no place for a preset, a recording or a
// log; so every open here returns at once, and only a regular file comes back
// open.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace openframe::session {

// The path as the operator reads it, whatever the platform's encoding.
std::string display_name(const std::filesystem::path& file);

// What a path names when it is not a regular file.
enum class FileKind { Directory, Fifo, Device, Socket, Other };

// The path names something other than a regular file. what() is the whole
// message, naming the path and what it is: "/tmp/x is a directory".
class NotRegularFile : public std::runtime_error {
  public:
    NotRegularFile(const std::filesystem::path& file, FileKind kind);
    FileKind kind() const { return kind_; }

  private:
    FileKind kind_;
};

enum class OpenFor {
    Reading,      // an existing file, read only
    CreatingNew,  // a new file to write; an existing one is refused
    Replacing,    // a file to write, created or else emptied
};

// Opens file and hands its descriptor, blocking as usual, to the caller, who
// closes it. Throws NotRegularFile when the path names anything but a
// regular file (also when the open failed on it), and std::system_error with
// the system's error otherwise: std::errc::file_exists when CreatingNew
// meets an existing regular file.
int open_regular(const std::filesystem::path& file, OpenFor mode);

// Closes a descriptor open_regular gave, on any platform.
void close_descriptor(int fd) noexcept;

// For a file replaced by renaming another over it, which opens nothing: throws
// NotRegularFile when file exists and is not a regular file.
void refuse_non_regular(const std::filesystem::path& file);

}  // namespace openframe::session
