// The panel's command line: one table of options, read the same way for
// help, for parsing and for the files they name. Everything on the line is
// checked before the window opens, so a wrong option or a file that cannot
// serve never reaches the board's port.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "remote/listen_address.h"
#include "session/named_file.h"

namespace openframe::ui {

// The command line is wrong; what() says how. The panel exits with 2.
class CommandLineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PanelOption {
    QCommandLineOption option;
    bool repeatable = false;                 // --open
    std::optional<session::FileUse> file{};  // the value names a file
    const char* needs = nullptr;             // another option it goes with
    // For an option that names a file: the rest of a command line that uses
    // it, FILE where the file goes.
    const char* example = nullptr;
};

// Every option, in the order help lists them.
std::span<const PanelOption> panel_options();

// What the line asks for, every value checked.
struct PanelLine {
    std::optional<QString> port{};
    bool connect = false;
    std::optional<std::string> record{};
    bool overwrite = false;
    bool trends = false;
    QStringList open{};
    std::optional<std::string> publish{};
    std::optional<std::string> ca{};
    std::optional<std::string> mqtt_auth{};
    // --serve with its --allow ranges.
    std::optional<remote::ServeOptions> serve{};
    std::optional<QString> lang{};
    std::vector<session::NamedFile> files{};
};

// Adds the table's options, help and version to parser.
void describe_options(QCommandLineParser& parser);

// Parses arguments (the program's name first) with a parser that
// describe_options set up. Throws CommandLineError for an unknown option, a
// missing value, an option given twice, a stray word or an option without
// the one it goes with, a --serve address or an --allow range that cannot be
// used. Help and version are the caller's.
PanelLine parse_panel_line(QCommandLineParser& parser, const QStringList& arguments);

// Checks every file the line names; throws CommandLineError for the first
// that cannot serve.
void check_files(const PanelLine& line);

}  // namespace openframe::ui
