// The frame log writes each byte as the panel's own logs and the tests that
// read the log expect it.
#include <gtest/gtest.h>

#include <string>

#include "engine/protocol.h"
#include "sim/escape.h"

using namespace openframe;

namespace {

TEST(SimEscape, WritesEveryByteAsThePanelDoes) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(sim::escape(one), engine::escape(one)) << "byte " << byte;
    }
    EXPECT_EQ(sim::escape("#04p060\r"), "#04p060\\r");
}

}  // namespace
