/*
 * Parses each received frame and either changes the board's state or builds a reply from it. Set
 * frames change the live settings, a write action copies them to the flash copy, and start and
 * stop move the status between '1' and '0'. The measurement reply is computed from those same
 * settings and status, and building one advances the random generator. Replies therefore depend on
 * the order and number of measurement queries as well as on the uptime.
 */
#include "sim/board.h"

#include <algorithm>
#include <stdexcept>

#include "sim/oscillator.h"
#include "sim/request.h"
#include "sim/resonance.h"
#include "sim/wire.h"

namespace openframe::sim {

Board::Board(BoardConfig config)
    : settings_(config.settings),
      flash_(config.settings),
      limits_(config.limits),
      status_(config.status),
      firmware_(std::move(config.firmware)),
      short_measurements_(config.short_measurements),
      ramps_(std::move(config.ramps)),
      rng_(config.seed) {
    // Reads the member, not the parameter, because config.firmware has already been moved from.
    if (firmware_.size() != 3) {
        throw std::invalid_argument("firmware text must be three characters: " + firmware_);
    }
    if (status_ < '0' || status_ > '4') {
        throw std::invalid_argument("status code must be 0..4");
    }
}

std::size_t Board::index_of(char letter) {
    if (const auto index = setting_index(letter)) {
        return *index;
    }
    throw std::invalid_argument(std::string("no setting has the letter ") + letter);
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
            return wire::version_reply(firmware_);
        case Request::Kind::Set: {
            const std::size_t i = index_of(request->letter);
            // The upper bound is the lower of the table's maximum and this board's limit: with 100
            // and 80, a request for 95 stores 80. std::clamp needs its bounds in order, so a limit
            // must not lie below the setting's minimum.
            settings_[i] = std::clamp(request->value, kSettings[i].minimum,
                                      std::min(kSettings[i].maximum, limits_[i]));
            return std::nullopt;
        }
        case Request::Kind::Action:
            switch (request->action) {
                case wire::Action::Write:
                    flash_ = settings_;
                    break;
                case wire::Action::Start:
                    status_ = '1';
                    break;
                case wire::Action::Stop:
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
    return wire::status_reply(status_);
}

std::string Board::query_reply(char letter, std::chrono::milliseconds uptime) {
    switch (letter) {
        case 't':
            return wire::value_reply('t', potentiometer(uptime));
        case 'b':
            return status_reply();
        case '?':
            return measurement_reply(uptime);
        // setting() throws for a letter that names no setting, and nothing here catches it.
        default:
            return wire::value_reply(letter, setting(letter));
    }
}

std::string Board::measurement_reply(std::chrono::milliseconds uptime) {
    Drive drive;
    // The f setting is an index into the oscillator table, not a frequency, so its range must not
    // outgrow the table.
    drive.frequency_hz = kOscillatorHz[static_cast<std::size_t>(setting('f'))];
    drive.power = setting('p');
    drive.track_range = setting('r');
    drive.on = status_ == '1';
    const Reading r = measure(drive);

    // Noise is drawn for every field every time, so the sequence of draws does
    // not depend on the status.
    const std::int32_t phase = r.phase + noise(4);
    const std::int32_t current_noise = noise(5);
    const std::int32_t ac_noise = noise(3);
    std::array<std::int32_t, 4> fields{phase, drive.on ? r.current + current_noise : 0, r.tracking,
                                       drive.on ? r.ac_current + ac_noise : 0};
    // Ramps come last, so they replace noisy values without changing the sequence of draws; of two
    // ramps on one field the later wins.
    for (const Ramp& ramp : ramps_) {
        fields[static_cast<std::size_t>(ramp.field)] = ramp_value(ramp, uptime);
    }
    return wire::measurement_reply(std::span(fields).first(short_measurements_ ? 3 : 4));
}

// Uniform apart from the slight bias of the remainder: a spread of 4 gives width 9, remainders
// 0..8 and results -4..4. The cast to signed comes before the subtraction, which could otherwise
// wrap around.
std::int32_t Board::noise(std::int32_t spread) {
    const auto width = static_cast<std::uint32_t>(2 * spread + 1);
    return static_cast<std::int32_t>(rng_() % width) - spread;
}

}  // namespace openframe::sim
