// A file an option or a dialog names, checked the one way every program here
// checks them: before the board's port is opened or locked, without ever
// waiting (a FIFO is refused, not opened), and with a message that names the
// option, the file and what is wrong with it in the operator's words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace openframe::session {

enum class FileUse : std::uint8_t {
    Read,   // an existing regular file the program reads
    Write,  // a file the program makes (or replaces, when allowed)
};

struct NamedFile {
    std::string option;  // "--ca", "preset save": how the operator named it
    std::filesystem::path path;
    FileUse use = FileUse::Read;
    bool replace = false;  // Write: an existing regular file may be replaced
};

// what() is the whole message: "--ca: /tmp/ca.pem is a FIFO (named pipe)".
class FileRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws FileRefused when the file cannot serve: for Read, anything but a
// readable regular file; for Write, a name that is not a regular file, an
// existing file without replace, or a directory that takes no new file.
// Opens and closes what it checks; leaves nothing behind.
void check_named_file(const NamedFile& file);

}  // namespace openframe::session
