#include "sim/request.h"

#include <array>

#include "engine/settings.h"

namespace openframe::sim {

namespace {

constexpr std::string_view kQueryLetters = "fpwmsdrt?b";
constexpr std::array<engine::Action, 3> kActions{engine::Action::Write, engine::Action::Start,
                                                 engine::Action::Stop};

bool is_setting_letter(char c) {
    for (const auto& s : engine::kSettings) {
        if (s.letter == c) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<Request> parse_request(std::string_view frame) {
    for (const char letter : kQueryLetters) {
        if (frame == engine::query_frame(letter)) {
            return Request{Request::Kind::Query, letter};
        }
    }
    if (frame == engine::version_query_frame()) {
        return Request{Request::Kind::VersionQuery};
    }
    for (const auto action : kActions) {
        if (frame == engine::action_frame(action)) {
            return Request{Request::Kind::Action, '\0', 0, action};
        }
    }
    // A set frame is exactly what set_frame prints for its letter and for the
    // value read back from it; anything else (blanks, a short or long value,
    // another address) fails the comparison.
    if (frame.size() > 4 && is_setting_letter(frame[3])) {
        const std::int32_t value = engine::read_field(frame, 4);
        if (frame == engine::set_frame(engine::kUnitAddress, frame[3], value)) {
            return Request{Request::Kind::Set, frame[3], value};
        }
    }
    return std::nullopt;
}

std::vector<std::string> FrameAssembler::feed(std::string_view bytes) {
    std::vector<std::string> frames;
    for (const char c : bytes) {
        pending_ += c;
        if (c == engine::kCr || pending_.size() >= kMaxFrame) {
            frames.push_back(std::move(pending_));
            pending_.clear();
        }
    }
    return frames;
}

}  // namespace openframe::sim
