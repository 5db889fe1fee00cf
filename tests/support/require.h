// A tool a test needs (ser2net, mosquitto): without it the test skips on a
// developer's machine and fails in CI, where CI=true says every tool must be
// there. One rule for every such test, in either test framework.
#pragma once

#include <string>

#include "tests/support/ser2net_process.h"

namespace openframe::test_support {

struct Requirement {
    bool met = true;
    bool fail = false;  // in CI: a missing tool is a failure, not a skip
    std::string message;
};

// missing_reason: why the tool cannot run here, empty when it can.
inline Requirement require(const std::string& missing_reason) {
    if (missing_reason.empty()) {
        return {};
    }
    const bool ci = running_in_ci();
    return {.met = false,
            .fail = ci,
            .message = ci ? missing_reason : missing_reason + "; skipped outside CI"};
}

inline Requirement require_ser2net() {
    return require(ser2net_missing_reason());
}

}  // namespace openframe::test_support

// In a Qt Test slot, or a GoogleTest body or SetUp: skip or fail, and return.
#define OPENFRAME_QTEST_REQUIRE(requirement)               \
    do {                                                   \
        const auto openframe_required = (requirement);     \
        if (!openframe_required.met) {                     \
            if (openframe_required.fail) {                 \
                QFAIL(openframe_required.message.c_str()); \
            }                                              \
            QSKIP(openframe_required.message.c_str());     \
        }                                                  \
    } while (false)

#define OPENFRAME_GTEST_REQUIRE(requirement)            \
    do {                                                \
        const auto openframe_required = (requirement);  \
        if (!openframe_required.met) {                  \
            if (openframe_required.fail) {              \
                FAIL() << openframe_required.message;   \
            }                                           \
            GTEST_SKIP() << openframe_required.message; \
        }                                               \
    } while (false)
