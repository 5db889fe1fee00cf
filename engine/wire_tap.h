// The poll cycle's hook for a wire trace: every frame it writes and every
// read that brought bytes, with the tick and the step. With no tap set
// nothing is built, so a trace nobody asked for costs a pointer test per
// frame. Whoever keeps the trace (session::WireTrace) and whoever logs it
// (the connection) sit above the engine.
#pragma once

#include <cstdint>
#include <string_view>

namespace openframe::engine {

enum class WireDirection : std::uint8_t { Out, In };

class WireTap {
  public:
    virtual ~WireTap() = default;
    // Called on the tick's own thread: keep it short and never throw.
    virtual void on_wire(WireDirection direction, std::string_view bytes, std::uint64_t tick,
                         int step) = 0;
};

}  // namespace openframe::engine
