/*
 * Turns the port name an operator gives into the path to open. Both platform branches try
 * com_number first, then pass a name holding a path separator through unchanged, and put the
 * device prefix before anything else. own_device_path starts from that result and, outside
 * Windows, also resolves links.
 */
#include "link/device_path.h"

#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <filesystem>
#endif

namespace openframe::link {

namespace {

// 0 unless the name is COM (in either case, as Windows takes it) followed by a
// decimal number from 1 up, written without a leading 0.
int com_number(const std::string& name) {
    const auto upper = [&](std::size_t i) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    };
    if (name.size() < 4 || upper(0) != 'C' || upper(1) != 'O' || upper(2) != 'M' ||
        name[3] == '0') {
        return 0;
    }
    int number = 0;
    const char* first = name.data() + 3;
    const char* last = name.data() + name.size();
    // "COM3x" stops before the end and a number too big for int reports an error, so both give 0.
    // from_chars does take a minus sign, which is why the callers test for number > 0.
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last ? number : 0;
}

}  // namespace

#ifdef _WIN32

std::string device_path(const std::string& port_name) {
    if (const int number = com_number(port_name); number > 0) {
        return "\\\\.\\COM" + std::to_string(number);
    }
    if (port_name.find_first_of("\\/") != std::string::npos) {
        return port_name;
    }
    return "\\\\.\\" + port_name;
}

std::string own_device_path(const std::string& port_name) {
    return device_path(port_name);
}

#else

std::string device_path(const std::string& port_name) {
    if (const int number = com_number(port_name); number > 0) {
        return "/dev/ttyS" + std::to_string(number - 1);
    }
    if (port_name.find('/') != std::string::npos) {
        return port_name;
    }
    return "/dev/" + port_name;
}

std::string own_device_path(const std::string& port_name) {
    const std::string device = device_path(port_name);
    std::error_code no_path;
    // The error_code overload reports a path that does not exist instead of throwing; the
    // unresolved path is then returned.
    if (const auto canonical = std::filesystem::canonical(device, no_path); !no_path) {
        return canonical.string();
    }
    return device;
}

#endif

}  // namespace openframe::link
