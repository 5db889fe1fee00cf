/*
 * Carries out the commands that use the board briefly and end, plus the port listing. Each board
 * command opens a ConnectedBoard that lives as long as its function. info and get wait in
 * complete_first_pass until every value has been recognised and then print; set waits likewise,
 * writes, and prints what a second complete pass reports. Failures leave as exceptions, so these
 * three print nothing unless all their steps succeeded.
 */
#include "cli/commands.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/connected_board.h"
#include "cli/errors.h"
#include "cli/settings_output.h"
#include "engine/duration_text.h"

namespace openframe::cli {

namespace {

// A spoilt pass is read again this often before the command gives up.
constexpr int kPasses = 3;

// What the passes did not recognise, as a query the operator can look for on
// the line; empty when they recognised everything.
std::string first_unrecognised(const engine::Reading& passes) {
    // The version comes first and then the settings in kAllSettings order; with several missing,
    // only the first of them is named.
    if (!passes.has(engine::Field::Version)) {
        return "the version query " + engine::escape(engine::version_query_frame());
    }
    for (const engine::Setting s : engine::kAllSettings) {
        if (!passes.has(s)) {
            const engine::SettingInfo& row = engine::info(s);
            return std::string("the ") + row.caption + " query " +
                   engine::escape(engine::query_frame(row.letter));
        }
    }
    return {};
}

}  // namespace

engine::Reading complete_first_pass(ConnectedBoard& board, const std::string& what) {
    // Each value is taken from the latest of these passes that recognised
    // it: a reply that missed its tick costs one pass more, not the command.
    engine::Reading read;
    read.pass = engine::Reading::Pass::First;
    for (int pass = 1;; ++pass) {
        // Counted before the wait, so that only a pass arriving from now on ends it and one
        // already merged is not taken again.
        const std::uint64_t before = board.first_passes();
        if (!board.run_until([&] { return board.first_passes() > before; }, kAnswerTimeout)) {
            throw NoAnswerError("no " + what + " within " +
                                engine::seconds_in_hundredths_text(kAnswerTimeout));
        }
        const engine::Reading& latest = board.last_first_pass();
        if (latest.has(engine::Field::Version)) {
            read.version = latest.version;
        }
        for (const engine::Setting s : engine::kAllSettings) {
            if (latest.has(s)) {
                read.settings[engine::index_of(s)] = latest.settings[engine::index_of(s)];
            }
        }
        // The marks add up over the passes: if the first lacks only p and the second brings it,
        // nothing is missing after two passes, whatever else the second lost.
        read.recognised |= latest.recognised;
        const std::string missing = first_unrecognised(read);
        if (missing.empty()) {
            return read;
        }
        // Tested after merging, so the third pass still counts but no fourth is asked for. Each
        // pass has its own kAnswerTimeout.
        if (pass == kPasses) {
            throw NoAnswerError(
                missing + " got no recognisable reply in " + std::to_string(kPasses) +
                " passes (the " + what + " and " + std::to_string(kPasses - 1) + " fresh ones), " +
                engine::seconds_in_hundredths_text(board.since_open()) + " after opening the port");
        }
        board.connection().read_again();
    }
}

void run_info(const Invocation& inv, std::ostream& out) {
    ConnectedBoard board(inv.port);
    const engine::Reading pass = complete_first_pass(board, "first pass");
    out << (inv.json ? info_json(pass) : info_text(pass));
}

void run_get(const Invocation& inv, std::ostream& out) {
    ConnectedBoard board(inv.port);
    const engine::Reading pass = complete_first_pass(board, "first pass");
    out << (inv.json ? settings_json(pass, inv.keys) : settings_text(pass, inv.keys));
}

engine::Reading write_and_read_back(ConnectedBoard& board,
                                    std::span<const Assignment> assignments) {
    for (const auto& [s, v] : assignments) {
        board.connection().move_setting(s, v);
    }
    std::vector<engine::Setting> unwritten;
    // Only what is still pending after the moves is waited for. If that is nothing, the wait below
    // ends after its first tick.
    for (const auto& [s, v] : assignments) {
        if (board.board().pending(s)) {
            unwritten.push_back(s);
        }
    }
    {
        // The listener holds this frame's list: it goes with the frame, also
        // when a lost line throws, before closing the port tells more events.
        struct Unlisten {
            ConnectedBoard& board;
            ~Unlisten() { board.on_line_event = nullptr; }
        } const unlisten{board};
        board.on_line_event = [&](const engine::Event& event) {
            if (event.kind == engine::Event::Kind::SettingWritten) {
                std::erase(unwritten, event.setting);
            }
        };
        if (!board.run_until([&] { return unwritten.empty(); }, kAnswerTimeout)) {
            throw NoAnswerError("the set frames did not go out within " +
                                engine::seconds_in_hundredths_text(kAnswerTimeout));
        }
    }
    // complete_first_pass starts from an empty reading, so no value is carried over from the pass
    // before the write.
    board.connection().read_again();
    engine::Reading back = complete_first_pass(board, "read-back pass");
    for (const auto& [s, v] : assignments) {
        const std::int32_t reported = back.settings[engine::index_of(s)];
        // Compared exactly: if p=60 was written and 59 comes back, this throws even when the other
        // settings match. Each entry holds a recognised reply by now, as an incomplete pass would
        // have thrown.
        if (reported != v) {
            throw MismatchError(std::string("the board reports ") + engine::info(s).letter + "=" +
                                std::to_string(reported) + " after " + engine::info(s).letter +
                                "=" + std::to_string(v) + " was written");
        }
    }
    return back;
}

void run_set(const Invocation& inv, std::ostream& out) {
    ConnectedBoard board(inv.port);
    // The values are dropped; the call makes sure that the board answers every query before
    // anything is written.
    complete_first_pass(board, "first pass");
    const engine::Reading back = write_and_read_back(board, inv.assignments);
    std::vector<engine::Setting> keys;
    for (const auto& [s, v] : inv.assignments) {
        keys.push_back(s);
    }
    out << (inv.json ? settings_json(back, keys) : settings_text(back, keys));
}

void run_action(const Invocation& inv) {
    ConnectedBoard board(inv.port);
    // Sent without waiting for a first pass, and nothing is read back: the command ends once this
    // returns.
    board.send_action(inv.action);
}

void run_ports(std::ostream& out) {
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        out << port.portName().toStdString() << '\n';
    }
}

}  // namespace openframe::cli
