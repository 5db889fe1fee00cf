// Which device a serial port's name opens on this platform. Plain C++, so the
// rules of each platform are tested where they apply, Windows' under Wine.
#pragma once

#include <string>

namespace openframe::link {

// POSIX: "COM3" or "com3" -> "/dev/ttyS2", a name with a '/' as it stands
// ("/dev/pts/4"), any other under /dev ("ttyUSB0" -> "/dev/ttyUSB0").
// Windows: the device's own path, "COM3" or "com3" -> "\\.\COM3" (COM10 and
// above open only so), a name with a '\' or '/' as it stands ("\\.\COM12"),
// any other as a device ("CNCA0" -> "\\.\CNCA0").
std::string device_path(const std::string& port_name);

// The path a port is opened and locked by: on POSIX device_path with its
// links followed, so that a second name for the same adapter
// (/dev/serial/by-id/...) finds it taken; on Windows device_path, which no
// file system lookup may turn into a file's path.
std::string own_device_path(const std::string& port_name);

}  // namespace openframe::link
