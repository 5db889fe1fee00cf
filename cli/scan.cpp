/*
 * Runs one frequency sweep, from the board's first pass to the exit code. The first pass gives the
 * present frequency, a plan is built and checked around it, and a ResonanceScan is stepped through
 * run_until until it reports done. Rows go out as points appear, while the summary and exit code
 * depend on how the scan ended. Notes go to standard error, so standard output stays parseable.
 */
#include "cli/scan.h"

#include <iostream>

#include "cli/commands.h"
#include "cli/connected_board.h"
#include "cli/scan_output.h"
#include "cli/stop_signals.h"
#include "engine/resonance_scan.h"

namespace openframe::cli {

namespace {

ScanForm form_of(const Invocation& inv) {
    // JSON wins when both forms are asked for.
    if (inv.json) {
        return ScanForm::Json;
    }
    return inv.form == MonitorForm::Csv ? ScanForm::Csv : ScanForm::Text;
}

engine::ScanPlan plan_for(const Invocation& inv, std::int32_t frequency) {
    engine::ScanPlan plan = engine::default_plan(frequency);
    // Each bound falls back to its default on its own, so one given bound may meet a default that
    // does not suit it; check_plan judges the pair before a ResonanceScan exists.
    plan.from = inv.scan_from.value_or(plan.from);
    plan.to = inv.scan_to.value_or(plan.to);
    plan.step = inv.scan_step;
    plan.power = inv.scan_power;
    try {
        engine::check_plan(plan);
    } catch (const engine::ScanPlanError& error) {
        throw UsageError(std::string("scan ") + std::to_string(plan.from) + ".." +
                         std::to_string(plan.to) + " around the board's index " +
                         std::to_string(frequency) + ": " + error.what() + "; nothing was driven");
    }
    return plan;
}

// The command ends with its line: nothing it left on the board is put back
// later.
std::string command_outcome(const engine::ResonanceScan& scan) {
    return engine::outcome_text(scan, engine::Reconnects::No);
}

}  // namespace

ExitCode run_scan(const Invocation& inv, std::ostream& out) {
    const StopSignals stop_signals;
    ConnectedBoard board(inv.port);
    complete_first_pass(board, "first pass");
    const engine::ScanPlan plan = plan_for(inv, board.board().value(engine::Setting::Freq));
    const ScanForm form = form_of(inv);

    engine::ResonanceScan scan(board.connection(), plan);
    out << scan_header(form) << std::flush;
    std::size_t printed = 0;
    const auto step = [&] {
        // A signal does not leave the loop at once: the scan is still stepped until done(), which
        // gives it the ticks to put the board back.
        if (StopSignals::caught() != 0) {
            scan.cancel();
        }
        scan.step();
        // The count outlives the call, so each point goes out once: with 3 printed and 5 measured,
        // points 3 and 4 follow.
        for (; printed < scan.points().size(); ++printed) {
            out << scan_row(form, scan.points()[printed]) << std::flush;
        }
        return scan.done();
    };
    try {
        board.run_until(step, std::nullopt);
    } catch (const LinkFailedError& error) {
        // The scan learns that the line went and says what it leaves behind.
        step();
        throw LinkFailedError(std::string(error.what()) + ". " + command_outcome(scan));
    }

    using End = engine::ResonanceScan::End;
    switch (scan.end()) {
        case End::Finished:
            // In JSON nothing has been written by now, so a failed restore leaves standard output
            // empty.
            if (!scan.restored()) {
                throw LinkFailedError(command_outcome(scan));
            }
            out << scan_result(form, scan.points()) << std::flush;
            if (const std::string edge = engine::range_end_text(scan.summary(), scan.plan());
                !edge.empty()) {
                std::cerr << "openframe-cli: " << edge << '\n';
            }
            if (form == ScanForm::Csv) {
                std::cerr << "openframe-cli: " << suggestion_text(scan.summary()) << '\n';
            }
            return ExitCode::Done;
        case End::Cancelled:
            std::cerr << "openframe-cli: " << command_outcome(scan) << '\n';
            return ExitCode::Interrupted;
        case End::Status:
        case End::NoReply:
            throw NoAnswerError(command_outcome(scan));
        default:
            throw LinkFailedError(command_outcome(scan));
    }
}

}  // namespace openframe::cli
