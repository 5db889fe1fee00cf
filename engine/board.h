// The one door to the board: what an actor (the operator, a scan, an alarm's
// Stop, a preset, a remote client) may ask of it, and what an observer may
// hear. The connection is that door in the programs; the poll cycle is one
// too, for tests that drive it alone. Every actor goes through the same
// door, so they meet in one queue and share one answer to "what is the board
// doing".
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/board_state.h"
#include "engine/reading.h"
#include "engine/settings.h"

namespace openframe::engine {

// What became of a command.
enum class Outcome : std::uint8_t {
    Done,     // held for the next write slot, or sent
    Refused,  // no line to take it (closed, lost, or failed): nothing went out
};

class Board {
  public:
    virtual ~Board() = default;

    // Moves a setting; it goes out at the next write slot. Clamped into the
    // setting's range. origin says who asked; empty for the operator.
    virtual Outcome move_setting(Setting s, std::int32_t value, std::string_view origin = {}) = 0;
    // Start, Stop or Write, sent at once.
    virtual Outcome send_action(Action action, std::string_view origin = {}) = 0;
    // Read: a new first pass.
    virtual Outcome read_again() = 0;
    // What the board is known to hold on this line, and what it is doing.
    virtual const BoardState& board() const = 0;
    // A line is open that takes commands.
    virtual bool takes_commands() const = 0;

    // Observers hear every reading and event; one who joins while the line
    // is up hears known_of(board()) first.
    virtual void subscribe(Observer& observer) = 0;
    virtual void unsubscribe(Observer& observer) = 0;
};

// What is known of the board as a first pass would tell it: the version and
// the settings read on this line, as held for the board (a move on its way
// to the next write slot included), with the last status. Nothing
// recognised before anything was read.
Reading known_of(const BoardState& board);

}  // namespace openframe::engine
