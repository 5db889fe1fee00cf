// The device a port name opens, by the rules of the platform the test runs on.
#include "link/device_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

using namespace openframe;

namespace {

struct PathCase {
    std::string port_name;
    std::string path;
};

void PrintTo(const PathCase& path_case, std::ostream* out) {
    *out << '"' << path_case.port_name << "\" -> \"" << path_case.path << '"';
}

class LinkDevicePath : public testing::TestWithParam<PathCase> {};

std::string test_name(const testing::TestParamInfo<PathCase>& param_info) {
    std::string name;
    for (const char c : param_info.param.port_name) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name + "_" + std::to_string(param_info.index);
}

#ifdef _WIN32
// A device path has no links to follow: it is the device's own path as well.
TEST_P(LinkDevicePath, MapsThePortName) {
    EXPECT_EQ(link::device_path(GetParam().port_name), GetParam().path);
    EXPECT_EQ(link::own_device_path(GetParam().port_name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LinkDevicePath,
    testing::Values(PathCase{"COM3", R"(\\.\COM3)"}, PathCase{"com10", R"(\\.\COM10)"},
                    PathCase{R"(\\.\COM12)", R"(\\.\COM12)"}, PathCase{"//./COM4", "//./COM4"},
                    // Not a COM number, and a virtual port's name: a device all the same.
                    PathCase{"COM0", R"(\\.\COM0)"}, PathCase{"COM01", R"(\\.\COM01)"},
                    PathCase{"CNCA0", R"(\\.\CNCA0)"}),
    test_name);
#else
TEST_P(LinkDevicePath, MapsThePortName) {
    EXPECT_EQ(link::device_path(GetParam().port_name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Unix, LinkDevicePath,
    testing::Values(PathCase{"COM1", "/dev/ttyS0"}, PathCase{"COM7", "/dev/ttyS6"},
                    PathCase{"COM12", "/dev/ttyS11"}, PathCase{"com3", "/dev/ttyS2"},
                    PathCase{"Com3", "/dev/ttyS2"},
                    // Not a COM number: looked up under /dev as it stands.
                    PathCase{"COM0", "/dev/COM0"}, PathCase{"COM", "/dev/COM"},
                    PathCase{"COM01", "/dev/COM01"}, PathCase{"COM-1", "/dev/COM-1"},
                    PathCase{"COM1a", "/dev/COM1a"},
                    PathCase{"COM99999999999", "/dev/COM99999999999"},
                    PathCase{"ttyUSB0", "/dev/ttyUSB0"}, PathCase{"ttyS0", "/dev/ttyS0"},
                    // A path opens as written.
                    PathCase{"/dev/pts/4", "/dev/pts/4"}, PathCase{"./ttyV0", "./ttyV0"},
                    PathCase{"/dev/serial/by-id/usb-FTDI_0", "/dev/serial/by-id/usb-FTDI_0"}),
    test_name);
#endif

}  // namespace
