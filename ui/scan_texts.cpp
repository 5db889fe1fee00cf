/*
 * Puts the outcome of a resonance scan into translated sentences. The outcome is made of two
 * parts: ending gives the reason the scan ended, and restoring tells whether the former settings
 * are back on the board, with a warning added when the output may still be on. The note about a
 * result at an end of the range is built separately from the summary and the plan. The functions
 * keep no state, so the same scan can be described again after its restore has moved on.
 */
#include "ui/scan_texts.h"

#include <QCoreApplication>

#include "ui/language.h"

namespace openframe::ui {

namespace {

// Translates a sentence picked at run time. Its literal has to be marked with QT_TRANSLATE_NOOP
// under the same context, ScanText, or the translation tools do not find it and the English is
// shown.
QString text(const char* english) {
    return QCoreApplication::translate("ScanText", english);
}

// The sentences carry no full stop, because scan_outcome_text adds one before the second part.
QString ending(const engine::ResonanceScan& scan) {
    using End = engine::ResonanceScan::End;
    switch (scan.end()) {
        case End::None:
            return QCoreApplication::translate("ScanText", "Resonance scan running");
        case End::Finished:
            return QCoreApplication::translate("ScanText", "Resonance scan finished");
        case End::Cancelled:
            return QCoreApplication::translate("ScanText", "Resonance scan cancelled");
        case End::Abandoned:
            return QCoreApplication::translate(
                "ScanText", "Resonance scan aborted: it was closed before its end");
        case End::Status:
            if (const auto view = engine::status_view(scan.status_seen())) {
                return QCoreApplication::translate("ScanText",
                                                   "Resonance scan aborted: the board reported %1")
                    .arg(shown_text(view->text));
            }
            // A code that status_view does not know is shown as its raw character, so the message
            // still tells what the board sent.
            return QCoreApplication::translate(
                       "ScanText", "Resonance scan aborted: the board reported status code '%1'")
                .arg(QLatin1Char(scan.status_seen()));
        case End::NoReply:
            return QCoreApplication::translate(
                "ScanText",
                "Resonance scan aborted: no measurement or status reply for two loops in a row");
        case End::ReadFailed:
            return QCoreApplication::translate("ScanText",
                                               "Resonance scan aborted: read failed: %1")
                .arg(QString::fromStdString(scan.failure()));
        case End::WriteFailed:
            return QCoreApplication::translate("ScanText",
                                               "Resonance scan aborted: write failed: %1")
                .arg(QString::fromStdString(scan.failure()));
        case End::Disconnected:
            return QCoreApplication::translate("ScanText",
                                               "Resonance scan aborted: the port was closed");
        // An empty stopped_by() stands for the operator; otherwise its text completes the sentence
        // after "stopped by the".
        case End::Stopped:
            if (scan.stopped_by().empty()) {
                return QCoreApplication::translate(
                    "ScanText", "Resonance scan aborted: the output was stopped by the operator");
            }
            return QCoreApplication::translate(
                       "ScanText", "Resonance scan aborted: the output was stopped by the %1")
                .arg(QString::fromStdString(scan.stopped_by()));
    }
    // The switch has no default, so this is reached only with a value outside the cases above.
    return {};
}

// The values are those from before the scan, not the plan's. The first arg call fills %1 and %2
// together, and the tracking range then takes the lowest place left, %3.
QString settings_text(const engine::ResonanceScan& scan) {
    using engine::Setting;
    return QCoreApplication::translate("ScanText", "frequency %1, power %2, tracking range %3")
        .arg(shown_value(engine::frequency_text(scan.before(Setting::Freq))),
             shown_value(engine::setting_text(Setting::Power, scan.before(Setting::Power))))
        .arg(scan.before(Setting::TrackRange));
}

QString restored_text(const engine::ResonanceScan& scan) {
    const char* sentence = scan.was_on()
                               ? QT_TRANSLATE_NOOP("ScanText", "Restored %1, output on.")
                               : QT_TRANSLATE_NOOP("ScanText", "Restored %1, output off.");
    // The state before the scan picks the sentence first, and the way the scan ended may overrule
    // it. An output that was on is not claimed to be on again after a status abort, while one that
    // was off keeps "output off". A stop overrules both: was_on() may be true, yet the text says
    // "output stopped".
    if (scan.was_on() && scan.end() == engine::ResonanceScan::End::Status) {
        sentence =
            QT_TRANSLATE_NOOP("ScanText", "Restored %1, output left as the board reports it.");
    } else if (scan.end() == engine::ResonanceScan::End::Stopped) {
        sentence = QT_TRANSLATE_NOOP("ScanText", "Restored %1, output stopped.");
    }
    return text(sentence).arg(settings_text(scan));
}

// The line is lost, or the restore did not get through: what may still be
// driving the transducer, and how to stop it.
QString driving_text(const engine::ResonanceScan& scan, bool owed) {
    // The bare wording stays when the scan was not yet prepared, as its power cap and tracking
    // range 0 cannot be assumed to be set on the board then.
    QString driving = QCoreApplication::translate("ScanText", "The output may still be ON");
    if (scan.prepared()) {
        const QString power =
            shown_value(engine::setting_text(engine::Setting::Power, scan.plan().power));
        // A negative last_frequency() means there is no frequency to name, so the sentence leaves
        // it out.
        driving =
            scan.last_frequency() >= 0
                ? QCoreApplication::translate("ScanText",
                                              "The output may still be ON at up to %1 "
                                              "power, tracking range 0, frequency %2")
                      .arg(power, shown_value(engine::frequency_text(scan.last_frequency())))
                : QCoreApplication::translate(
                      "ScanText", "The output may still be ON at up to %1 power, tracking range 0")
                      .arg(power);
    }
    // While the restore is owed the port is not open, so only Stop on the board itself is named.
    // Otherwise the program's Stop comes first and the board's second.
    return (owed ? QCoreApplication::translate("ScanText",
                                               "%1; press Stop on the board if it is within reach.")
                 : QCoreApplication::translate("ScanText",
                                               "%1: press Stop, or stop it on the board."))
        .arg(driving);
}

QString restoring(const engine::ResonanceScan& scan) {
    // A finished restore returns here, so the warning about a driven output can follow only the
    // two unrestored cases below.
    if (scan.restored()) {
        return restored_text(scan);
    }
    QString restore;
    if (scan.restore_owed()) {
        // If the scan itself started the output, the pending restore also has to stop it, and the
        // text says so.
        restore = (scan.started_output()
                       ? QCoreApplication::translate(
                             "ScanText",
                             "Not restored yet: %1 go back once the port is open again and the "
                             "board's settings have been read, and the output is stopped.")
                       : QCoreApplication::translate(
                             "ScanText",
                             "Not restored yet: %1 go back once the port is open again and the "
                             "board's settings have been read."))
                      .arg(settings_text(scan));
    } else {
        restore =
            QCoreApplication::translate("ScanText", "Not restored: %1 did not reach the board.")
                .arg(settings_text(scan));
    }
    if (scan.may_be_driving()) {
        restore += QLatin1Char(' ') + driving_text(scan, scan.restore_owed());
    }
    return restore;
}

}  // namespace

// A restored scan that was cancelled, with the output off beforehand, reads "Resonance scan
// cancelled. Restored frequency ..., output off."
QString scan_outcome_text(const engine::ResonanceScan& scan) {
    return ending(scan) + QStringLiteral(". ") + restoring(scan);
}

QString scan_range_end_text(const engine::ScanSummary& summary, const engine::ScanPlan& plan) {
    const engine::RangeEnd end = engine::result_at_end(summary, plan);
    if (end == engine::RangeEnd::None) {
        return {};
    }
    const bool high = end == engine::RangeEnd::High;
    const std::vector<std::int32_t> indices = plan.indices();
    // Taken from the plan's indices and not from plan.to, which the step may pass over: from 100
    // in steps of 4, 110 is not hit. Both calls need a list that is not empty, which a result at
    // an end implies.
    const std::int32_t index = high ? indices.back() : indices.front();
    // The peak has precedence: if the peak and the crossing both lie at this end, the peak is
    // named. With the top end at 212 and the peak at 190, the comparison fails and the sentence
    // names the phase crossing. A missing peak compares unequal as well.
    const bool peak = summary.peak_current_index == index;
    const char* sentence =
        peak ? (high ? QT_TRANSLATE_NOOP("ScanText",
                                         "The current peak lies at the top end of the range "
                                         "(index %1, %2): the resonance may lie above it.")
                     : QT_TRANSLATE_NOOP("ScanText",
                                         "The current peak lies at the bottom end of the range "
                                         "(index %1, %2): the resonance may lie below it."))
             : (high ? QT_TRANSLATE_NOOP("ScanText",
                                         "The phase crossing lies at the top end of the range "
                                         "(index %1, %2): the resonance may lie above it.")
                     : QT_TRANSLATE_NOOP("ScanText",
                                         "The phase crossing lies at the bottom end of the range "
                                         "(index %1, %2): the resonance may lie below it."));
    return text(sentence).arg(index).arg(shown_value(engine::frequency_text(index)));
}

}  // namespace openframe::ui
