#include "cli/scan.h"

#include <iostream>

#include "cli/board_session.h"
#include "cli/commands.h"
#include "cli/scan_output.h"
#include "cli/stop_signals.h"
#include "engine/resonance_scan.h"

namespace openframe::cli {

namespace {

// After a link failure the restore gets this long to go out.
constexpr std::chrono::milliseconds kRestoreTimeout{3 * engine::kLoopTicks * kTickInterval};

ScanForm form_of(const Invocation& inv) {
    if (inv.json) {
        return ScanForm::Json;
    }
    return inv.form == MonitorForm::Csv ? ScanForm::Csv : ScanForm::Text;
}

engine::ScanPlan plan_for(const Invocation& inv, std::int32_t frequency) {
    engine::ScanPlan plan = engine::default_plan(frequency);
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

std::string outcome_text(const engine::ResonanceScan& scan) {
    return engine::end_text(scan) + ". " + engine::restore_text(scan);
}

}  // namespace

ExitCode run_scan(const Invocation& inv, std::ostream& out) {
    const StopSignals stop_signals;
    BoardSession board(inv.port);
    complete_first_pass(board, "first pass");
    const engine::ScanPlan plan = plan_for(inv, board.cycle().position(engine::Setting::Freq));
    const ScanForm form = form_of(inv);

    engine::ResonanceScan scan(board.cycle(), plan);
    out << scan_header(form) << std::flush;
    std::size_t printed = 0;
    const auto step = [&] {
        if (StopSignals::caught() != 0) {
            scan.cancel();
        }
        scan.step();
        for (; printed < scan.points().size(); ++printed) {
            out << scan_row(form, scan.points()[printed]) << std::flush;
        }
        return scan.done();
    };
    try {
        board.run_until(step, std::nullopt);
    } catch (const LinkFailedError& error) {
        // The scan learns of the failure and stops the output; the cycle
        // gets a few loops to write the settings back should the link
        // recover.
        step();
        board.forget_failure();
        if (!scan.done()) {
            try {
                board.run_until(step, kRestoreTimeout);
            } catch (const LinkFailedError&) {
            }
        }
        throw LinkFailedError(std::string(error.what()) + ". " + engine::restore_text(scan));
    }

    using End = engine::ResonanceScan::End;
    switch (scan.end()) {
        case End::Finished:
            if (!scan.restored()) {
                throw LinkFailedError(outcome_text(scan));
            }
            out << scan_result(form, scan.points()) << std::flush;
            if (form == ScanForm::Csv) {
                std::cerr << "openframe-cli: " << suggestion_text(scan.summary()) << '\n';
            }
            return ExitCode::Done;
        case End::Cancelled:
            std::cerr << "openframe-cli: " << outcome_text(scan) << '\n';
            return ExitCode::Interrupted;
        case End::Status:
        case End::NoReply:
            throw NoAnswerError(outcome_text(scan));
        default:
            throw LinkFailedError(outcome_text(scan));
    }
}

}  // namespace openframe::cli
