#include "sim/request.h"

#include "sim/setting_table.h"

namespace openframe::sim {

namespace {

// What lies between the lead with the board's address and the closing CR;
// nothing when the frame does not start and end so.
std::optional<std::string_view> body_of(std::string_view frame, std::string_view lead) {
    if (!frame.starts_with(lead) || !frame.substr(lead.size()).starts_with(wire::kUnitAddress) ||
        !frame.ends_with(wire::kCr)) {
        return std::nullopt;
    }
    const std::size_t head = lead.size() + wire::kUnitAddress.size();
    return frame.substr(head, frame.size() - head - 1);
}

std::optional<Request> query(std::string_view body) {
    if (body.size() == 1 && wire::kQueryLetters.find(body.front()) != std::string_view::npos) {
        return Request{Request::Kind::Query, body.front()};
    }
    return std::nullopt;
}

std::optional<Request> action(std::string_view body) {
    for (const auto& [act, word] : wire::kActionWords) {
        if (body == word) {
            return Request{Request::Kind::Action, '\0', 0, act};
        }
    }
    return std::nullopt;
}

// A setting letter and a value field, exactly as "%03d" prints it: blanks,
// a short or a long value are not a set frame.
std::optional<Request> set(std::string_view body) {
    if (body.empty() || !setting_index(body.front())) {
        return std::nullopt;
    }
    if (const auto value = wire::read_value(body.substr(1))) {
        return Request{Request::Kind::Set, body.front(), *value};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Request> parse_request(std::string_view frame) {
    if (const auto body = body_of(frame, wire::kQueryLead)) {
        return query(*body);
    }
    if (body_of(frame, wire::kVersionLead) == wire::kVersionWord) {
        return Request{Request::Kind::VersionQuery};
    }
    if (const auto body = body_of(frame, wire::kActionLead)) {
        return action(*body);
    }
    if (const auto body = body_of(frame, wire::kSetLead)) {
        return set(*body);
    }
    return std::nullopt;
}

std::vector<std::string> FrameAssembler::feed(std::string_view bytes) {
    std::vector<std::string> frames;
    for (const char c : bytes) {
        pending_ += c;
        if (c == wire::kCr || pending_.size() >= kMaxFrame) {
            frames.push_back(std::move(pending_));
            pending_.clear();
        }
    }
    return frames;
}

}  // namespace openframe::sim
