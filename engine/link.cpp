/*
 * Builds the frame for one setting and sends it as one string.
 */
#include "engine/link.h"

#include "engine/protocol.h"

namespace openframe::engine {

void Link::send_data(int address, char letter, std::int32_t value) {
    send_string(set_frame(address, letter, value));
}

}  // namespace openframe::engine
