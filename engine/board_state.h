// What the panel knows of the board on the present connection: one value per
// setting, which the panel, the recorder, presets, the scan and the
// command-line tool all read, whether each was read from the board, whether
// it still has to be written, and the board's version. The poll cycle is its
// only writer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/settings.h"

namespace openframe::engine {

class BoardState {
  public:
    // Before anything is read each setting holds its start value.
    BoardState() {
        for (const Setting s : kAllSettings) {
            entries_[index_of(s)].value = info(s).start_value;
            entries_[index_of(s)].on_board = info(s).start_value;
        }
    }

    // Always inside the setting's range.
    std::int32_t value(Setting s) const { return entries_[index_of(s)].value; }
    // Still to be written to the board.
    bool pending(Setting s) const { return entries_[index_of(s)].pending; }
    // Read from the board on this connection.
    bool known(Setting s) const { return entries_[index_of(s)].known; }
    // What the board holds as far as this line knows: the value last read
    // from it or written to it. A move still waiting for its write is not
    // on the board yet, so whoever reports the board's setting asks this.
    std::int32_t on_board(Setting s) const { return entries_[index_of(s)].on_board; }
    bool all_known() const {
        return std::all_of(entries_.begin(), entries_.end(),
                           [](const Entry& e) { return e.known; });
    }
    // The version text, once a first pass on this connection recognised it.
    const std::optional<std::string>& version() const { return version_; }
    // The last status code the board reported on this connection.
    std::optional<char> status() const { return status_; }
    bool output_on() const { return status_ == kStatusOn; }
    // The output may be driving: the board reported ON, or a Start went out
    // that no status asked since has answered. Whoever would stop the output
    // asks this, so that a Start a moment ago is not missed and an output
    // the board reports off is not stopped again.
    bool output_may_be_on() const { return output_on() || start_unanswered_; }

    std::array<std::int32_t, kSettingCount> values() const {
        std::array<std::int32_t, kSettingCount> out{};
        for (const Setting s : kAllSettings) {
            out[index_of(s)] = value(s);
        }
        return out;
    }

  private:
    friend class PollCycle;

    struct Entry {
        std::int32_t value = 0;
        std::int32_t on_board = 0;
        bool pending = false;
        bool known = false;
    };

    void set_value(Setting s, std::int32_t v) {
        entries_[index_of(s)].value = std::clamp(v, info(s).minimum, info(s).maximum);
    }
    void set_pending(Setting s, bool p) { entries_[index_of(s)].pending = p; }
    void set_on_board(Setting s, std::int32_t v) {
        entries_[index_of(s)].on_board = std::clamp(v, info(s).minimum, info(s).maximum);
    }
    void set_known(Setting s) { entries_[index_of(s)].known = true; }
    void set_version(std::optional<std::string> version) { version_ = std::move(version); }
    void set_status(char code) { status_ = code; }
    void set_start_unanswered(bool unanswered) { start_unanswered_ = unanswered; }
    bool start_unanswered() const { return start_unanswered_; }
    // A new line may reach another board: nothing is known of it, and a move
    // nobody has written yet goes with the old line. The values stay in view.
    void forget() {
        for (Entry& e : entries_) {
            e.pending = false;
            e.known = false;
        }
        version_.reset();
        status_.reset();
        start_unanswered_ = false;
    }

    std::array<Entry, kSettingCount> entries_{};
    std::optional<std::string> version_;
    std::optional<char> status_;
    bool start_unanswered_ = false;
};

}  // namespace openframe::engine
