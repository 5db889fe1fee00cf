// "Throws engine::LinkError with this text", for EXPECT_THAT on a callable:
//   EXPECT_THAT([&] { link.open(); }, ThrowsLinkError("Unable to open com port (...)"));
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "engine/link.h"

namespace openframe::test_support {

inline auto ThrowsLinkError(const std::string& text) {
    return testing::ThrowsMessage<engine::LinkError>(testing::StrEq(text));
}

}  // namespace openframe::test_support
