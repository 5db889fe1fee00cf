#include "session/named_file.h"

#include <system_error>

#include "session/regular_file.h"

namespace openframe::session {

namespace {

std::string reason(const std::system_error& e) {
    return e.code().message();
}

[[noreturn]] void refuse(const NamedFile& file, const std::string& what) {
    throw FileRefused(file.option + ": " + what);
}

void check_readable(const NamedFile& file) {
    try {
        // Looked at before it is opened: a device is refused without being
        // opened at all, which on a serial line would already move its
        // modem lines.
        refuse_non_regular(file.path);
        close_descriptor(open_regular(file.path, OpenFor::Reading));
    } catch (const NotRegularFile& e) {
        refuse(file, e.what());
    } catch (const std::system_error& e) {
        refuse(file, "cannot read " + display_name(file.path) + ": " + reason(e));
    }
}

void check_writable(const NamedFile& file) {
    const std::string name = display_name(file.path);
    std::error_code error;
    const bool exists = std::filesystem::exists(file.path, error);
    try {
        refuse_non_regular(file.path);
    } catch (const NotRegularFile& e) {
        refuse(file, e.what());
    }
    if (exists && !file.replace) {
        refuse(file, name + " exists already; add --overwrite to replace it");
    }
    std::filesystem::path dir = file.path.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    if (!std::filesystem::is_directory(dir, error)) {
        refuse(file, "cannot write " + name + ": there is no directory " + display_name(dir));
    }
    // Whether the directory takes a new file, asked by making one: the only
    // answer that holds for read-only mounts, /proc and other people's
    // directories alike.
    std::filesystem::path probe_name = ".";
    probe_name += file.path.filename();
    probe_name += ".check";
    const std::filesystem::path probe = dir / probe_name;
    try {
        close_descriptor(open_regular(probe, OpenFor::CreatingNew));
        std::filesystem::remove(probe, error);
    } catch (const NotRegularFile&) {
        // Something of that name is there already: the directory was
        // writable once, and the write itself will say what it meets.
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::file_exists) {
            refuse(file, "cannot write " + name + ": " + display_name(dir) +
                             " takes no new file (" + reason(e) + ")");
        }
    }
}

}  // namespace

void check_named_file(const NamedFile& file) {
    if (file.path.empty()) {
        refuse(file, "no file named");
    }
    if (file.use == FileUse::Read) {
        check_readable(file);
    } else {
        check_writable(file);
    }
}

}  // namespace openframe::session
