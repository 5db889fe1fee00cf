/*
 * Serves the board to network clients from one Qt event loop. Options are parsed before the port
 * opens, the server listens once the ConnectedBoard is made, and from then on signals of the
 * server and the connection drive the work and the messages on standard error. When the loop ends,
 * the server is closed before the port is let go.
 */
#include "cli/serve.h"

#include <QEventLoop>

#include <csignal>
#include <iostream>

#include "cli/connected_board.h"
#include "cli/stop_signals.h"
#include "remote/server.h"

namespace openframe::cli {

namespace {

void say(const QString& text) {
    std::cerr << "openframe-cli: " << text.toStdString() << std::endl;
}

remote::ServeOptions serve_options(const Invocation& inv) {
    remote::ServeOptions options;
    if (inv.listen) {
        std::tie(options.address, options.port) = remote::parse_listen_address(*inv.listen);
    }
    options.max_clients = inv.max_clients.value_or(remote::kDefaultMaxClients);
    // Without the option, the timeout keeps what ServeOptions starts with.
    if (inv.query_timeout_ms) {
        options.query_timeout = std::chrono::milliseconds(*inv.query_timeout_ms);
    }
    for (const std::string& range : inv.allow) {
        options.allow.push_back(remote::parse_allowed(range));
    }
    return options;
}

}  // namespace

ExitCode run_serve(const Invocation& inv) {
    const StopSignals stop_signals;
    const remote::ServeOptions options = serve_options(inv);
    ConnectedBoard board(inv.port);
    connection::Connection& connection = board.connection();
    // A station's run outlives a cable pulled for a moment: the line is
    // reopened, and commands meanwhile fail with their error.
    connection.set_auto_reconnect(true);
    // Declared after the board, so it is destroyed first: it works on the board's connection.
    remote::Server server(connection, options);
    try {
        server.listen();
    } catch (const remote::RemoteError& e) {
        throw UsageError(std::string(e.what()) + "; nothing was sent");
    }
    if (const QString warning = remote::exposure_warning(options); !warning.isEmpty()) {
        say(warning);
    }
    say("serving SCPI on " + remote::address_text(options.address, server.port()) +
        " for the board on " + QString::fromStdString(inv.port) + "; Ctrl-C ends");
    // With the server as context object, these connections end when it is destroyed, before the
    // board's connection goes.
    QObject::connect(&server, &remote::Server::message, &server, &say);
    QObject::connect(&connection, &connection::Connection::line_lost, &server,
                     [](connection::Connection::LostBy, const QString& text, const QString&) {
                         say("line lost: " + text);
                     });
    QObject::connect(&connection, &connection::Connection::waiting_for, &server,
                     [](const QString& port) { say("waiting for " + port); });
    QObject::connect(&connection, &connection::Connection::reconnected, &server,
                     [](const QString& port) { say(port + " is back"); });

    QEventLoop loop;
    // The signal handler only sets a flag, so each tick has to look at it. Ticks go on while a
    // lost line is waited for, so Ctrl-C works then too, and a signal that came before exec() is
    // seen at the first tick.
    QObject::connect(&connection, &connection::Connection::ticked, &loop, [&loop] {
        if (StopSignals::caught() != 0) {
            loop.quit();
        }
    });
    loop.exec();
    server.close();
    return StopSignals::caught() == SIGINT ? ExitCode::Interrupted : ExitCode::Done;
}

}  // namespace openframe::cli
