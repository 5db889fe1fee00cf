/*
 * Packs what the board state knows into one first-pass reading, marking the fields that are known.
 */
#include "engine/board.h"

namespace openframe::engine {

Reading known_of(const BoardState& board) {
    Reading known;
    known.pass = Reading::Pass::First;
    known.settings = board.values();
    if (board.version()) {
        known.version = *board.version();
        known.mark(Field::Version);
    }
    // The settings were copied whole above, so these marks alone tell which are known.
    for (const Setting s : kAllSettings) {
        if (board.known(s)) {
            known.mark(field_of(s));
        }
    }
    if (const auto status = board.status()) {
        known.status = *status;
        known.mark(Field::Status);
    }
    return known;
}

}  // namespace openframe::engine
