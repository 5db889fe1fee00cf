// Program entry: the command line, the application, the panel window, the
// event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "publish/errors.h"
#include "publish/publisher.h"
#include "ui/error_display.h"
#include "ui/main_window.h"
#include "ui/publishing.h"

namespace {

// The panel could not go on: an error it did not expect ended it.
constexpr int kFatalExit = 1;

struct Options {
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Put NAME into the port box at start."),
                            QStringLiteral("NAME")};
    QCommandLineOption connect{QStringLiteral("connect"),
                               QStringLiteral("Press Connect at start.")};
    QCommandLineOption record{QStringLiteral("record"),
                              QStringLiteral("Record the session into FILE (CSV), from the start."),
                              QStringLiteral("FILE")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Let --record replace an existing FILE.")};
    QCommandLineOption trends{QStringLiteral("trends"),
                              QStringLiteral("Open the trend view at start.")};
    QCommandLineOption open{QStringLiteral("open"),
                            QStringLiteral("Open the recording FILE (CSV) in a trend window of "
                                           "its own at start; may be given more than once."),
                            QStringLiteral("FILE")};
    QCommandLineOption publish{
        QStringLiteral("publish"),
        QStringLiteral("Publish readings, state and events to an MQTT broker: "
                       "mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX. Nothing is "
                       "subscribed to."),
        QStringLiteral("URL")};
    QCommandLineOption ca{QStringLiteral("ca"),
                          QStringLiteral("With --publish mqtts://: the CA certificate to trust."),
                          QStringLiteral("FILE")};
    QCommandLineOption mqtt_auth{
        QStringLiteral("mqtt-auth"),
        QStringLiteral("With --publish: user name and password on two lines of FILE, which "
                       "only its owner may read (else OPENFRAME_MQTT_USER and "
                       "OPENFRAME_MQTT_PASSWORD)."),
        QStringLiteral("FILE")};
};

std::optional<std::string> value_of(const QCommandLineParser& args,
                                    const QCommandLineOption& option) {
    if (!args.isSet(option)) {
        return std::nullopt;
    }
    return args.value(option).toStdString();
}

void describe(QCoreApplication& app, QCommandLineParser& args, const Options& options) {
    QCoreApplication::setOrganizationName(QStringLiteral("openframe"));
    QCoreApplication::setApplicationName(QStringLiteral("openframe-panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OPENFRAME_VERSION));
    args.setApplicationDescription(
        QStringLiteral("Control panel for the open frame generator board."));
    args.addHelpOption();
    args.addVersionOption();
    for (const QCommandLineOption* option :
         {&options.port, &options.connect, &options.record, &options.overwrite, &options.trends,
          &options.open, &options.publish, &options.ca, &options.mqtt_auth}) {
        args.addOption(*option);
    }
    // Prints help or version and exits, or reports a wrong option and exits.
    args.process(app);
}

// Help and version need no window: they are answered before any display is
// opened, so they work over ssh and in package checks.
bool wants_text_only(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* word : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], word) == 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    const Options options;
    if (wants_text_only(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser args;
        describe(app, args, options);
        return 0;
    }
    QApplication app(argc, argv);
    try {
        QApplication::setApplicationDisplayName(QString::fromLatin1(openframe::ui::kWindowTitle));
        QCommandLineParser args;
        describe(app, args, options);

        // Checked before the window opens: a wrong address or an unsafe
        // credentials file is a wrong command line.
        std::optional<openframe::publish::PublishOptions> publishing;
        if (args.isSet(options.publish)) {
            try {
                publishing = openframe::publish::publish_options(
                    args.value(options.publish).toStdString(), value_of(args, options.ca),
                    value_of(args, options.mqtt_auth));
            } catch (const openframe::publish::PublishError& error) {
                std::fprintf(stderr, "openframe-panel: %s\n", error.what());
                return 2;
            }
        }

        openframe::ui::MainWindow window;
        if (publishing) {
            window.publishing().start(*publishing);
        }
        if (args.isSet(options.port)) {
            window.panel().set_port_name(args.value(options.port));
        }
        if (args.isSet(options.record)) {
            try {
                window.start_recording(args.value(options.record).toStdString(),
                                       args.isSet(options.overwrite)
                                           ? openframe::session::Overwrite::Yes
                                           : openframe::session::Overwrite::No);
            } catch (const openframe::session::RecordError& error) {
                std::fprintf(stderr, "openframe-panel: %s\n", error.what());
                return 2;
            }
        }
        if (args.isSet(options.trends)) {
            window.show_trends();
        }
        if (args.isSet(options.connect)) {
            window.panel().connect_port();
        }
        window.show();
        for (const QString& recording : args.values(options.open)) {
            window.open_recording(recording);
        }
        QApplication::exec();
        window.publishing().stop();
    } catch (const std::exception& error) {
        // Said on standard error too, for whoever started the panel from a
        // script; the exit status says it failed.
        std::fprintf(stderr, "openframe-panel: %s\n", error.what());
        openframe::ui::show_error_display(nullptr, error.what());
        return kFatalExit;
    }
    return 0;
}
