// Program entry: the command line, the application, the panel window, the
// event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "publish/errors.h"
#include "publish/publisher.h"
#include "remote/listen_address.h"
#include "ui/command_line.h"
#include "ui/error_display.h"
#include "ui/language.h"
#include "ui/main_window.h"
#include "ui/publishing.h"
#include "ui/remote_control.h"
#include "ui/window_geometry.h"

namespace {

// The panel could not go on: an error it did not expect ended it.
constexpr int kFatalExit = 1;

constexpr int kWrongCommandLine = 2;

void name_the_program() {
    QCoreApplication::setOrganizationName(QStringLiteral("openframe"));
    QCoreApplication::setApplicationName(QStringLiteral("openframe-panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OPENFRAME_VERSION));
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
    using openframe::ui::CommandLineError;
    if (wants_text_only(argc, argv)) {
        QCoreApplication app(argc, argv);
        name_the_program();
        QCommandLineParser args;
        openframe::ui::describe_options(args);
        if (!args.parse(QCoreApplication::arguments())) {
            std::fprintf(stderr, "openframe-panel: %s\n", qPrintable(args.errorText()));
            return kWrongCommandLine;
        }
        // Prints help or version and exits.
        args.process(app);
        return 0;
    }
    // The whole line, and every file on it, before the window and the port:
    // a wrong option or a file that cannot serve touches nothing.
    openframe::ui::PanelLine line;
    try {
        // Parsing needs no application object: nothing is shown yet.
        QStringList arguments;
        for (int i = 0; i < argc; ++i) {
            arguments.push_back(QString::fromLocal8Bit(argv[i]));
        }
        QCommandLineParser args;
        openframe::ui::describe_options(args);
        line = openframe::ui::parse_panel_line(args, arguments);
        openframe::ui::check_files(line);
    } catch (const CommandLineError& error) {
        std::fprintf(stderr, "openframe-panel: %s\n", error.what());
        return kWrongCommandLine;
    }
    QApplication app(argc, argv);
    // Before the first text is made: every window reads its texts once.
    const openframe::ui::PanelLanguage language(openframe::ui::choose_locale(line.lang));
    try {
        name_the_program();
        QApplication::setApplicationDisplayName(
            openframe::ui::MainWindow::tr(openframe::ui::kWindowTitle));

        // Checked before the window opens: a wrong address or an unsafe
        // credentials file is a wrong command line.
        std::optional<openframe::publish::PublishOptions> publishing;
        if (line.publish) {
            try {
                publishing =
                    openframe::publish::publish_options(*line.publish, line.ca, line.mqtt_auth);
            } catch (const openframe::publish::PublishError& error) {
                std::fprintf(stderr, "openframe-panel: %s\n", error.what());
                return kWrongCommandLine;
            }
        }

        openframe::ui::MainWindow window;
        openframe::ui::restore_geometry(window,
                                        QString::fromLatin1(openframe::ui::kMainWindowPlaceKey));
        // The way a test reaches the handler below, which otherwise only an
        // error nobody foresaw would.
        if (const char* text = std::getenv("OPENFRAME_TEST_FATAL"); text != nullptr) {
            throw std::runtime_error(text);
        }
        if (publishing) {
            try {
                window.publishing().start(*publishing);
            } catch (const openframe::publish::PublishError& error) {
                // A CA file the TLS library cannot use is a wrong file on
                // the command line.
                std::fprintf(stderr, "openframe-panel: %s\n", error.what());
                return kWrongCommandLine;
            }
        }
        // Given on this line, serving is this start's own choice: no question.
        if (line.serve) {
            try {
                window.remote_control().start(*line.serve);
            } catch (const openframe::remote::RemoteError& error) {
                std::fprintf(stderr, "openframe-panel: %s\n", error.what());
                return kWrongCommandLine;
            }
        }
        if (line.port) {
            window.panel().set_port_name(*line.port);
        }
        if (line.record) {
            try {
                window.start_recording(*line.record, line.overwrite
                                                         ? openframe::session::Overwrite::Yes
                                                         : openframe::session::Overwrite::No);
            } catch (const openframe::session::RecordError& error) {
                std::fprintf(stderr, "openframe-panel: %s\n", error.what());
                return kWrongCommandLine;
            }
        }
        if (line.trends) {
            window.show_trends();
        }
        if (line.connect) {
            window.panel().connect_port();
        }
        window.show();
        if (!line.serve) {
            // After show: a question about serving on an address others can
            // reach comes over the window it is about.
            window.remote_control().resume();
        }
        for (const QString& recording : line.open) {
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
