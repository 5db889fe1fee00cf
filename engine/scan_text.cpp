/*
 * Words the outcome of a resonance scan for the operator, reading the scan through its accessors
 * and changing nothing. end_text() gives the cause, restore_text() gives the state of the settings
 * and the output, and outcome_text() joins the two. The restore text branches first on whether
 * everything went back, then on whether a lost line can still be reopened.
 */
#include "engine/resonance_scan.h"

namespace openframe::engine {

namespace {

// These are the values held before the scan, not those of its plan.
std::string restored_settings_text(const ResonanceScan& scan) {
    return "frequency " + frequency_text(scan.before(Setting::Freq)) + ", power " +
           setting_text(Setting::Power, scan.before(Setting::Power)) + ", tracking range " +
           std::to_string(scan.before(Setting::TrackRange));
}

}  // namespace

std::string end_text(const ResonanceScan& scan) {
    using End = ResonanceScan::End;
    const std::string aborted = "Resonance scan aborted: ";
    switch (scan.end()) {
        case End::None:
            return "Resonance scan running";
        case End::Finished:
            return "Resonance scan finished";
        case End::Cancelled:
            return "Resonance scan cancelled";
        case End::Abandoned:
            return aborted + "it was closed before its end";
        case End::Status: {
            // A code without a known text is quoted as received, so '7' reads as status code '7'.
            const auto view = status_view(scan.status_seen());
            return aborted + "the board reported " +
                   (view ? std::string(view->text)
                         : "status code '" + std::string(1, scan.status_seen()) + "'");
        }
        case End::NoReply:
            return aborted + "no measurement or status reply for two loops in a row";
        case End::ReadFailed:
            return aborted + "read failed: " + scan.failure();
        case End::WriteFailed:
            return aborted + "write failed: " + scan.failure();
        case End::Disconnected:
            return aborted + "the port was closed";
        case End::Stopped:
            // An empty origin stands for the operator; otherwise the origin follows "the", as in
            // "stopped by the alarm Phase below 900".
            return aborted + "the output was stopped by the " +
                   (scan.stopped_by().empty() ? std::string("operator") : scan.stopped_by());
    }
    return aborted;
}

std::string restore_text(const ResonanceScan& scan, Reconnects reconnects) {
    if (scan.restored()) {
        std::string output = scan.was_on() ? "output on" : "output off";
        // When the board's own status ended the scan, an output that was on before may no longer
        // be, so the text does not claim it is.
        if (scan.was_on() && scan.end() == ResonanceScan::End::Status) {
            output = "output left as the board reports it";
        } else if (scan.end() == ResonanceScan::End::Stopped) {
            output = "output stopped";
        }
        return "Restored " + restored_settings_text(scan) + ", " + output + ".";
    }
    std::string text;
    // An owed restore counts as pending only for a caller that will reconnect. For one that ends,
    // the same scan is reported as not restored.
    if (scan.restore_owed() && reconnects == Reconnects::Yes) {
        text = "Not restored yet: " + restored_settings_text(scan) +
               " go back once the port is open again and the board's settings have been read";
        text += scan.started_output() ? ", and the output is stopped." : ".";
    } else {
        text = "Not restored: " + restored_settings_text(scan) + " did not reach the board.";
    }
    if (scan.may_be_driving()) {
        text += " The output may still be ON";
        // Before the scan has prepared the board, its power cap and tracking range do not describe
        // what the board is driving at, so they are left out.
        if (scan.prepared()) {
            text += " at up to " + setting_text(Setting::Power, scan.plan().power) +
                    " power, tracking range 0";
            // It stays at -1 until a frequency has gone out.
            if (scan.last_frequency() >= 0) {
                text += ", frequency " + frequency_text(scan.last_frequency());
            }
        }
        // With the line lost and a restore still owed, only the board's own Stop is offered, as a
        // Stop sent from here could not reach it.
        text += reconnects == Reconnects::Yes && scan.restore_owed()
                    ? "; press Stop on the board if it is within reach."
                    : ": press Stop, or stop it on the board.";
    }
    return text;
}

std::string outcome_text(const ResonanceScan& scan, Reconnects reconnects) {
    // end_text() carries no closing full stop, while restore_text() brings its own.
    return end_text(scan) + ". " + restore_text(scan, reconnects);
}

}  // namespace openframe::engine
