// Program entry: the application, the panel window, the event loop.
#include <QApplication>
#include <QCommandLineParser>

#include <exception>

#include "ui/error_display.h"
#include "ui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    try {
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
        args.process(app);

        openframe::ui::MainWindow window;
        if (args.isSet(port)) {
            window.panel().set_port_name(args.value(port));
        }
        window.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        openframe::ui::show_error_display(nullptr, error.what());
    }
    return 0;
}
