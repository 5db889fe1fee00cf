/*
 * Holds the option table and turns an argument list into a PanelLine. describe_options() must load
 * the table into the parser first; parse_panel_line() then applies the table's general rules,
 * reads the values by name and converts those that need it. The files named on the way are only
 * collected, and check_files() looks at them in a separate step. Failures the code detects, and
 * those it catches from the remote and session helpers, leave as CommandLineError.
 */
#include "ui/command_line.h"

#include <QCoreApplication>

#include <tuple>

#include "ui/language.h"

namespace openframe::ui {

namespace {

using session::FileUse;

// A new row is enough for help and for the general checks, but its value reaches the panel only if
// parse_panel_line() also copies it into a PanelLine field. Names in needs are written without
// dashes and must match another row, since they are looked up in the parser.
std::vector<PanelOption> make_options() {
    const auto option = [](const char* name, const char* help, const char* value = nullptr) {
        // Qt treats an option without a value name as a plain flag; with one, the option takes a
        // value.
        return value == nullptr
                   ? QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(help))
                   : QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(help),
                                        QString::fromLatin1(value));
    };
    return {
        {.option = option("port", "Put NAME into the port box at start.", "NAME")},
        {.option = option("connect", "Press Connect at start.")},
        {.option = option("record", "Record the session into FILE (CSV), from the start.", "FILE"),
         .file = FileUse::Write,
         .example = "--record FILE"},
        {.option = option("overwrite", "Let --record replace an existing FILE."),
         .needs = "record"},
        {.option = option("trends", "Open the trend view at start.")},
        {.option = option("open",
                          "Open the recording FILE (CSV) in a trend window of its own at start; "
                          "may be given more than once.",
                          "FILE"),
         .repeatable = true,
         .file = FileUse::Read,
         .example = "--open FILE"},
        {.option = option("publish",
                          "Publish readings, state and events to an MQTT broker: "
                          "mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX. Nothing is "
                          "subscribed to.",
                          "URL")},
        {.option = option("ca", "With --publish mqtts://: the CA certificate to trust.", "FILE"),
         .file = FileUse::Read,
         .needs = "publish",
         .example = "--publish mqtts://127.0.0.1:1/t --ca FILE"},
        {.option = option("mqtt-auth",
                          "With --publish: user name and password on two lines of FILE, which "
                          "only its owner may read (else OPENFRAME_MQTT_USER and "
                          "OPENFRAME_MQTT_PASSWORD).",
                          "FILE"),
         .file = FileUse::Read,
         .needs = "publish",
         .example = "--publish mqtt://127.0.0.1:1/t --mqtt-auth FILE"},
        {.option = option("serve",
                          "Serve SCPI to test stations on ADDR:PORT (127.0.0.1:5025 by the LXI "
                          "convention); any address but a loopback one lets anyone who can "
                          "reach it drive the board, unless --allow limits who may.",
                          "ADDR:PORT")},
        {.option = option("allow",
                          "With --serve: let in only clients from RANGE (192.168.1.0/24, "
                          "10.0.0.7); may be given more than once.",
                          "RANGE"),
         .repeatable = true,
         .needs = "serve"},
        {.option = option("lang",
                          "Show the panel in language CODE (de, es, en) instead of the system's. "
                          "Recordings, presets and what goes to the broker and to test stations "
                          "stay in English.",
                          "CODE")},
    };
}

QString dashed(const QString& name) {
    return QStringLiteral("--") + name;
}

}  // namespace

std::span<const PanelOption> panel_options() {
    // Built on the first call and kept until the program ends, so the returned span stays valid
    // for callers.
    static const std::vector<PanelOption> options = make_options();
    return options;
}

void describe_options(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Control panel for the open frame generator board."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const PanelOption& entry : panel_options()) {
        parser.addOption(entry.option);
    }
}

// Errors are reported in a fixed order: what Qt rejects, then stray words, then the table's rules
// row by row, then values that do not convert. With several mistakes on the line, only the first
// in that order is named.
PanelLine parse_panel_line(QCommandLineParser& parser, const QStringList& arguments) {
    // parse() only reports, whereas Qt's process() would print and exit by itself. That is why
    // help and version are left for the caller to act on.
    if (!parser.parse(arguments)) {
        throw CommandLineError(parser.errorText().toStdString());
    }
    if (!parser.positionalArguments().isEmpty()) {
        throw CommandLineError("unexpected word on the command line: " +
                               parser.positionalArguments().front().toStdString() +
                               " (options start with --)");
    }
    PanelLine line;
    for (const PanelOption& entry : panel_options()) {
        // The table gives each option a single name, so the first is the whole list.
        const QString name = entry.option.names().front();
        const QStringList values = parser.values(name);
        if (!parser.isSet(name)) {
            continue;
        }
        // A flag counts once however often it is given; Qt tells only that.
        if (!entry.repeatable && values.size() > 1) {
            throw CommandLineError(dashed(name).toStdString() + " given twice");
        }
        // For example, --overwrite on its own ends here with "--overwrite goes with --record".
        if (entry.needs != nullptr && !parser.isSet(QString::fromLatin1(entry.needs))) {
            throw CommandLineError(dashed(name).toStdString() + " goes with --" + entry.needs);
        }
        if (entry.file) {
            // A repeatable option adds one entry per value, so two --open files are checked
            // separately. The replace flag is filled in further down, once --overwrite has been
            // read.
            for (const QString& value : values) {
                line.files.push_back({.option = dashed(name).toStdString(),
                                      .path = value.toStdString(),
                                      .use = *entry.file});
            }
        }
    }
    // Keeps an option that was not given apart from one given with an empty value.
    const auto text = [&](const char* name) -> std::optional<std::string> {
        if (!parser.isSet(QString::fromLatin1(name))) {
            return std::nullopt;
        }
        return parser.value(QString::fromLatin1(name)).toStdString();
    };
    if (parser.isSet(QStringLiteral("port"))) {
        line.port = parser.value(QStringLiteral("port"));
    }
    line.connect = parser.isSet(QStringLiteral("connect"));
    line.record = text("record");
    line.overwrite = parser.isSet(QStringLiteral("overwrite"));
    line.trends = parser.isSet(QStringLiteral("trends"));
    line.open = parser.values(QStringLiteral("open"));
    line.publish = text("publish");
    line.ca = text("ca");
    line.mqtt_auth = text("mqtt-auth");
    // The --allow ranges are read only in here; the needs rule above has already refused --allow
    // without --serve, so none is dropped silently.
    if (const std::optional<std::string> serve = text("serve")) {
        remote::ServeOptions options;
        try {
            std::tie(options.address, options.port) = remote::parse_listen_address(*serve);
        } catch (const remote::RemoteError& e) {
            // The helper's message gets the option and its value in front, so the user sees which
            // part of the line is meant.
            throw CommandLineError("--serve " + *serve + ": " + e.what());
        }
        for (const QString& value : parser.values(QStringLiteral("allow"))) {
            const std::string range = value.toStdString();
            try {
                // Ranges are added in the order given, and the first one that cannot be parsed
                // ends the whole parse.
                options.allow.push_back(remote::parse_allowed(range));
            } catch (const remote::RemoteError& e) {
                throw CommandLineError("--allow " + range + ": " + e.what());
            }
        }
        line.serve = options;
    }
    if (parser.isSet(QStringLiteral("lang"))) {
        line.lang = parser.value(QStringLiteral("lang"));
        // Only the form of the code is put to the test here; on failure the exception discards the
        // half-filled line.
        if (!is_language_code(*line.lang)) {
            throw CommandLineError("--lang " + line.lang->toStdString() +
                                   ": not a language code (such as de, es or en)");
        }
    }
    // Applies to all named files, those to be read included, and has to come before check_files(),
    // which passes the flag on with each file.
    for (session::NamedFile& file : line.files) {
        file.replace = line.overwrite;
    }
    return line;
}

// Files are checked in table order, not in the order typed: with a bad --open and a bad --record,
// the --record file is reported even if --open came first. Only FileRefused is translated; another
// exception passes through unchanged.
void check_files(const PanelLine& line) {
    for (const session::NamedFile& file : line.files) {
        try {
            session::check_named_file(file);
        } catch (const session::FileRefused& e) {
            throw CommandLineError(e.what());
        }
    }
}

}  // namespace openframe::ui
