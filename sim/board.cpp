#include "sim/board.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/protocol.h"
#include "sim/request.h"
#include "sim/resonance.h"

namespace openframe::sim {

namespace {

// A value reply has the layout of a set frame addressed to the panel.
std::string value_reply(char letter, std::int32_t value) {
    return engine::set_frame(kPanelAddress, letter, value);
}

std::string three_digits(std::int32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(std::clamp(value, 0, 999)));
    return text;
}

}  // namespace

Board::Board(BoardConfig config)
    : settings_(config.settings),
      flash_(config.settings),
      limits_(config.limits),
      status_(config.status),
      firmware_(std::move(config.firmware)),
      short_measurements_(config.short_measurements),
      rng_(config.seed) {
    if (firmware_.size() != 3) {
        throw std::invalid_argument("firmware text must be three characters: " + firmware_);
    }
    if (status_ < '0' || status_ > '4') {
        throw std::invalid_argument("status code must be 0..4");
    }
}

std::optional<std::string> Board::answer(std::string_view frame, std::chrono::milliseconds uptime) {
    const auto request = parse_request(frame);
    if (!request) {
        return std::nullopt;
    }
    switch (request->kind) {
        case Request::Kind::Query:
            return query_reply(request->letter, uptime);
        case Request::Kind::VersionQuery:
            return "#02SR" + firmware_ + engine::kCr;
        case Request::Kind::Set: {
            const auto s = *engine::setting_of(request->letter);
            const auto& range = engine::info(s);
            settings_[engine::index_of(s)] =
                std::clamp(request->value, range.minimum,
                           std::min(range.maximum, limits_[engine::index_of(s)]));
            return std::nullopt;
        }
        case Request::Kind::Action:
            switch (request->action) {
                case engine::Action::Write:
                    flash_ = settings_;
                    break;
                case engine::Action::Start:
                    status_ = '1';
                    break;
                case engine::Action::Stop:
                    status_ = '0';
                    break;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

void Board::set_status(char code) {
    if (code < '0' || code > '4') {
        throw std::invalid_argument("status code must be 0..4");
    }
    status_ = code;
}

std::string Board::status_reply() const {
    return value_reply('b', status_ - '0');
}

std::string Board::query_reply(char letter, std::chrono::milliseconds uptime) {
    switch (letter) {
        case 't':
            return value_reply('t', potentiometer(uptime));
        case 'b':
            return status_reply();
        case '?':
            return measurement_reply();
        default:
            return value_reply(letter, setting(*engine::setting_of(letter)));
    }
}

std::string Board::measurement_reply() {
    Drive drive;
    const auto index = static_cast<std::size_t>(setting(engine::Setting::Freq));
    drive.frequency_hz = engine::frequency_table[index];
    drive.power = setting(engine::Setting::Power);
    drive.track_range = setting(engine::Setting::TrackRange);
    drive.on = status_ == '1';
    const Reading r = measure(drive);

    // Noise is drawn for every field every time, so the sequence of draws does
    // not depend on the status.
    const std::int32_t phase = r.phase + noise(4);
    const std::int32_t current_noise = noise(5);
    const std::int32_t ac_noise = noise(3);
    std::string reply = "#02?";
    reply += three_digits(phase);
    reply += three_digits(drive.on ? r.current + current_noise : 0);
    reply += three_digits(r.tracking);
    if (!short_measurements_) {
        reply += three_digits(drive.on ? r.ac_current + ac_noise : 0);
    }
    return reply + engine::kCr;
}

std::int32_t Board::noise(std::int32_t spread) {
    const auto width = static_cast<std::uint32_t>(2 * spread + 1);
    return static_cast<std::int32_t>(rng_() % width) - spread;
}

}  // namespace openframe::sim
