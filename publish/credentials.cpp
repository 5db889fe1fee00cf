/*
 * Finds the login for the broker, from the named file if there is one and otherwise from two
 * environment variables. A named file is the sole source: a failure there throws and never falls
 * back to the variables. The file is opened, its permissions are checked on the open descriptor,
 * and only then is its text read and cut into lines. Having no login at all is a valid outcome,
 * returned as an empty optional.
 */
#include "publish/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

#include "publish/errors.h"
#include "session/regular_file.h"

namespace openframe::publish {

namespace {

constexpr std::size_t kLargestFile = 64 * 1024;

std::string read_owner_only(const std::string& file) {
    int fd = -1;
    try {
        fd = session::open_regular(file, session::OpenFor::Reading);
    } catch (const session::NotRegularFile& e) {
        throw PublishError(std::string("The credentials file ") + e.what());
    } catch (const std::system_error& e) {
        throw PublishError("Cannot read the credentials file " + file + ": " + e.code().message());
    }
    struct stat info {};
    // The mode is taken from the descriptor, not the path, so it belongs to the very file read
    // below even if the name is pointed elsewhere meanwhile. Mode 0640 leaves 0040 under the mask
    // and is refused; 0600 leaves 0 and passes.
    if (::fstat(fd, &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        throw PublishError("The credentials file " + file +
                           " may be read or changed by other users; run: chmod 600 " + file);
    }
    // Two short lines; more is not a credentials file.
    std::string content;
    char buffer[4096];
    // The size is tested before each read, so the last one may pass the limit by less than one
    // buffer; what follows is left unread.
    while (content.size() < kLargestFile) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Editors on Windows start a UTF-8 file with a byte-order mark.
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.erase(0, 3);
    }
    return content;
}

std::string without_cr(std::string line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<Credentials> load_credentials(const std::optional<std::string>& file,
                                            const Environment& environment) {
    if (file) {
        std::istringstream lines(read_owner_only(*file));
        Credentials credentials;
        std::getline(lines, credentials.user);
        std::getline(lines, credentials.password);
        // getline cuts at '\n' only, so a file with CRLF endings leaves a '\r' that would become
        // part of the login. A missing second line gives an empty password.
        credentials.user = without_cr(credentials.user);
        credentials.password = without_cr(credentials.password);
        if (credentials.user.empty()) {
            throw PublishError("The credentials file " + *file +
                               " holds no user name on its first line");
        }
        return credentials;
    }
    const std::optional<std::string> user = environment(kUserVariable);
    const std::optional<std::string> password = environment(kPasswordVariable);
    // An empty user variable counts as unset. A password variable beside it is then refused even
    // if it is empty itself.
    if (!user || user->empty()) {
        if (password) {
            throw PublishError(std::string(kPasswordVariable) + " is set without " + kUserVariable);
        }
        return std::nullopt;
    }
    return Credentials{*user, password.value_or("")};
}

}  // namespace openframe::publish
