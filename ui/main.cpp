// Program entry: the application, the panel window, the event loop.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <exception>

#include "ui/error_display.h"
#include "ui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    try {
        QApplication::setOrganizationName(QStringLiteral("openframe"));
        QApplication::setApplicationName(QStringLiteral("openframe-panel"));
        QApplication::setApplicationDisplayName(QStringLiteral("Open frame control panel"));
        QApplication::setApplicationVersion(QStringLiteral(OPENFRAME_VERSION));

        QCommandLineParser args;
        args.setApplicationDescription(
            QStringLiteral("Control panel for the open frame generator board."));
        args.addHelpOption();
        args.addVersionOption();
        const QCommandLineOption port(QStringLiteral("port"),
                                      QStringLiteral("Put NAME into the port box at start."),
                                      QStringLiteral("NAME"));
        args.addOption(port);
        const QCommandLineOption connect(QStringLiteral("connect"),
                                         QStringLiteral("Press Connect at start."));
        args.addOption(connect);
        const QCommandLineOption record(
            QStringLiteral("record"),
            QStringLiteral("Record the session into FILE (CSV), from the start."),
            QStringLiteral("FILE"));
        args.addOption(record);
        const QCommandLineOption overwrite(
            QStringLiteral("overwrite"), QStringLiteral("Let --record replace an existing FILE."));
        args.addOption(overwrite);
        const QCommandLineOption trends(QStringLiteral("trends"),
                                        QStringLiteral("Open the trend view at start."));
        args.addOption(trends);
        args.process(app);

        openframe::ui::MainWindow window;
        if (args.isSet(port)) {
            window.panel().set_port_name(args.value(port));
        }
        if (args.isSet(record)) {
            try {
                window.start_recording(args.value(record).toStdString(),
                                       args.isSet(overwrite) ? openframe::session::Overwrite::Yes
                                                             : openframe::session::Overwrite::No);
            } catch (const openframe::session::RecordError& error) {
                std::fprintf(stderr, "openframe-panel: %s\n", error.what());
                return 2;
            }
        }
        if (args.isSet(trends)) {
            window.show_trends();
        }
        if (args.isSet(connect)) {
            window.panel().connect_port();
        }
        window.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        openframe::ui::show_error_display(nullptr, error.what());
    }
    return 0;
}
