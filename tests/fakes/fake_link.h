// An in-memory link: records every frame with the tick it was sent on and
// delivers scripted replies on later ticks, as a board on a real line would.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/link.h"
#include "engine/protocol.h"

namespace openframe::fakes {

struct SentFrame {
    int tick;
    std::string frame;
    friend bool operator==(const SentFrame&, const SentFrame&) = default;
    friend std::ostream& operator<<(std::ostream& os, const SentFrame& f) {
        return os << "{tick " << f.tick << ", \"" << engine::escape(f.frame) << "\"}";
    }
};

class FakeLink final : public engine::Link {
  public:
    bool is_connected = true;
    std::optional<std::string> read_error;   // when set, every read throws it...
    int reads_before_error = 0;              // ...after this many more
    std::optional<std::string> write_error;  // when set, every write throws it
    std::vector<SentFrame> sent;
    std::string waiting;  // bytes that have arrived and not been read
    int reads = 0;
    // Answers a frame; the reply arrives at the start of the next tick.
    std::function<std::string(const std::string&)> board;

    // Called by the test before each tick: replies due now have arrived.
    void begin_tick(int tick) {
        tick_ = tick;
        while (!in_flight_.empty() && in_flight_.front().first <= tick) {
            waiting += in_flight_.front().second;
            in_flight_.pop_front();
        }
    }

    void arrive_later(std::string bytes, int ticks_later = 1) {
        in_flight_.emplace_back(tick_ + ticks_later, std::move(bytes));
    }

    bool connected() const override { return is_connected; }

    std::size_t read(std::span<char> buffer) override {
        ++reads;
        if (read_error && reads_before_error > 0) {
            --reads_before_error;
        } else if (read_error) {
            throw engine::LinkError(*read_error);
        }
        const std::size_t n = std::min(buffer.size(), waiting.size());
        std::memcpy(buffer.data(), waiting.data(), n);
        waiting.erase(0, n);
        return n;
    }

    void write(std::string_view frame) override {
        // As a real port: a closed one takes nothing.
        if (!is_connected) {
            throw engine::LinkError("WriteFile function failed (win error code: 6)");
        }
        if (write_error) {
            throw engine::LinkError(*write_error);
        }
        sent.push_back({tick_, std::string(frame)});
        if (board) {
            if (std::string reply = board(std::string(frame)); !reply.empty()) {
                arrive_later(std::move(reply));
            }
        }
    }

    void close() override { is_connected = false; }

    std::vector<SentFrame> sent_between(int first, int last) const {
        std::vector<SentFrame> out;
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(out),
                     [&](const SentFrame& f) { return f.tick >= first && f.tick <= last; });
        return out;
    }

  private:
    int tick_ = 0;
    std::deque<std::pair<int, std::string>> in_flight_;
};

// A well-behaved board: answers queries from a table of values.
struct FakeBoard {
    std::map<char, int> values{{'f', 128}, {'p', 60}, {'w', 50}, {'m', 40},
                               {'s', 7},   {'d', 3},  {'r', 10}, {'t', 42}};
    std::string version = "1.2";
    std::string measurement = "#02?123456789012\r";
    char status = '1';

    std::string operator()(const std::string& frame) const {
        if (frame == engine::version_query_frame()) {
            return "#02SR" + version + "\r";
        }
        if (frame.size() == 5 && frame[0] == '%') {
            const char letter = frame[3];
            if (letter == '?') {
                return measurement;
            }
            if (letter == 'b') {
                return std::string("#02b00") + status + "\r";
            }
            if (auto it = values.find(letter); it != values.end()) {
                char text[16];
                std::snprintf(text, sizeof text, "#02%c%03d\r", letter, it->second);
                return text;
            }
        }
        return {};
    }
};

}  // namespace openframe::fakes
