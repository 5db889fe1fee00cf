// "Throws engine::LinkError with this text", for EXPECT_THAT on a callable:
//   EXPECT_THAT([&] { link.write(f); }, ThrowsLinkError("WriteFile function failed (...)"));
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "engine/link.h"

namespace openframe::test_support {

inline auto ThrowsLinkError(const std::string& text) {
    return testing::ThrowsMessage<engine::LinkError>(testing::StrEq(text));
}

// A port that would not open: the failure text, then a reason that says this.
inline auto ThrowsOpenError(const std::string& failure, const std::string& reason) {
    return testing::ThrowsMessage<engine::LinkError>(
        testing::AllOf(testing::StartsWith(failure + ": "), testing::HasSubstr(reason)));
}

}  // namespace openframe::test_support
