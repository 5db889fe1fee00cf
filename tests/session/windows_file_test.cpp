// Files on Windows, where they differ from POSIX: names beyond the ANSI code
// page, devices and pipes that are opened by name, rows that must survive
// the recording program being killed, and files another program holds open.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/named_file.h"
#include "session/preset.h"
#include "session/recorder.h"
#include "session/recording_reader.h"
#include "session/regular_file.h"
#include "tests/session/temp_dir.h"

namespace {

namespace session = openframe::session;
using openframe::session::testing::file_text;
using openframe::session::testing::TempDir;
using openframe::session::testing::write_text;
using session::Overwrite;

const session::Preset kPreset{
    .version = "SR1.2", .saved = "", .settings = {128, 60, 50, 40, 7, 3, 10}};

// session_child.exe, started with arguments and ended with TerminateProcess
// when the test is done with it, whatever the test's outcome. A job that
// kills on close ends it as well should the test program itself be killed.
class Child {
  public:
    explicit Child(const std::vector<std::wstring>& args) {
        std::wstring command =
            L"\"" + (directory_of_this_program() / L"session_child.exe").native() + L"\"";
        for (const std::wstring& arg : args) {
            command += L" \"" + arg + L"\"";
        }
        SECURITY_ATTRIBUTES inherited{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                      .lpSecurityDescriptor = nullptr,
                                      .bInheritHandle = TRUE};
        HANDLE output_end = nullptr;
        if (!CreatePipe(&output_, &output_end, &inherited, 0)) {
            return;
        }
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output_end;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        job_ = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                           nullptr, nullptr, &startup, &process_)) {
            AssignProcessToJobObject(job_, process_.hProcess);
            ResumeThread(process_.hThread);
        }
        // The child's end is the child's alone: its death ends the output.
        CloseHandle(output_end);
    }
    ~Child() {
        kill();
        CloseHandle(output_);
        CloseHandle(job_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads the child's output up to "ready"; false when it ends before.
    bool ready() {
        if (process_.hProcess == nullptr) {
            return false;
        }
        std::string said;
        char buffer[64];
        DWORD got = 0;
        while (said.find("ready") == std::string::npos &&
               ReadFile(output_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            said.append(buffer, got);
        }
        return said.find("ready") != std::string::npos;
    }

    // Ends the child as a crash or Task Manager would, and waits until it is gone.
    void kill() {
        if (process_.hProcess == nullptr) {
            return;
        }
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        process_ = {};
    }

  private:
    static std::filesystem::path directory_of_this_program() {
        std::wstring path(MAX_PATH, L'\0');
        DWORD size = 0;
        while ((size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
               path.size()) {
            path.resize(path.size() * 2);
        }
        path.resize(size);
        return std::filesystem::path(path).parent_path();
    }

    HANDLE job_ = nullptr;
    HANDLE output_ = nullptr;
    PROCESS_INFORMATION process_{};
};

std::vector<std::string> events_in(const std::filesystem::path& file,
                                   session::RecordingSummary* summary = nullptr) {
    std::vector<std::string> events;
    const auto result = session::read_recording(
        file, [&](const session::RecordedRow& row) { events.emplace_back(row.event); });
    if (summary != nullptr) {
        *summary = result;
    }
    return events;
}

// What each way of naming a file to the programs says about it: the message
// of the refusal, or nothing when the file was taken.
struct Use {
    const char* what;
    std::function<void(const std::filesystem::path&)> call;
};

const std::vector<Use>& every_use() {
    static const std::vector<Use> uses{
        {"preset load", [](const auto& f) { (void)session::load_preset(f); }},
        {"preset save", [](const auto& f) { session::save_preset(f, kPreset); }},
        {"new recording", [](const auto& f) { session::Recorder r(f, Overwrite::No); }},
        {"recording over", [](const auto& f) { session::Recorder r(f, Overwrite::Yes); }},
        {"recording read", [](const auto& f) { (void)events_in(f); }},
        {"option to read",
         [](const auto& f) {
             session::check_named_file({"--open", f});
         }},
        {"option to write",
         [](const auto& f) {
             session::check_named_file({"--record", f, session::FileUse::Write, true});
         }},
    };
    return uses;
}

const Use& use_for(std::string_view what) {
    const auto& uses = every_use();
    return *std::find_if(uses.begin(), uses.end(), [&](const Use& u) { return u.what == what; });
}

std::string refusal(const Use& use, const std::filesystem::path& file) {
    try {
        use.call(file);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A pipe server nobody should ever reach: whether a client came shows in
// connecting it afterwards, which returns at once either way.
class PipeServer {
  public:
    explicit PipeServer(const std::wstring& name)
        : handle_(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr)) {}
    ~PipeServer() { CloseHandle(handle_); }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    bool serving() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool reached() {
        OVERLAPPED connecting{};
        connecting.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const bool waiting =
            !ConnectNamedPipe(handle_, &connecting) && GetLastError() == ERROR_IO_PENDING;
        CancelIo(handle_);
        CloseHandle(connecting.hEvent);
        return !waiting;
    }

  private:
    HANDLE handle_;
};

// Named pipes, consoles, serial ports and the null device are opened by name
// like files. None of them is opened, connected to or left with a file beside
// it: each is refused for what its name says it is.
TEST(WindowsFiles, DevicesPipesAndFoldersAreRefusedUnopened) {
    const TempDir dir;
    const std::wstring pipe_name =
        LR"(\\.\pipe\openframe-test-)" + std::to_wstring(GetCurrentProcessId());
    PipeServer server(pipe_name);
    ASSERT_TRUE(server.serving());
    std::filesystem::create_directory(dir / "folder");

    const std::vector<std::pair<std::filesystem::path, std::string>> cases{
        {pipe_name, " is a named pipe"},
        {dir / "folder", " is a directory"},
        {"NUL", " is a device"},
        {"CON", " is a device"},
        // Reserved in every directory, in any case, whatever the extension.
        {dir / "nul.json", " is a device"},
        {dir / "Com3.csv", " is a device"},
        {dir / "nul .json", " is a device"},
        {R"(\\.\COM12)", " is a device"},
    };
    for (const auto& [file, said] : cases) {
        for (const Use& use : every_use()) {
            SCOPED_TRACE(session::display_name(file) + ", " + use.what);
            const std::string message = refusal(use, file);
            EXPECT_TRUE(message.ends_with(session::display_name(file) + said)) << message;
        }
    }
    EXPECT_FALSE(server.reached());
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::filesystem::path>{"folder"});
}

// The programs carry names in UTF-8; Windows takes them in UTF-16. A name
// outside the ANSI code page is the same name on the disk, in the messages
// and in another program's hands.
TEST(WindowsFiles, NamesBeyondTheCodePageKeepEveryCharacter) {
    const TempDir dir;
    const std::string name = "Messung Gr\u00FC\u00DFe \u03A9 \u65E5\u672C.csv";
    const auto file = dir.path() / session::path_from_utf8(name);
    session::Recorder(file, Overwrite::No).note("start");

    EXPECT_TRUE(
        std::filesystem::exists(dir.path() / L"Messung Gr\u00FC\u00DFe \u03A9 \u65E5\u672C.csv"));
    EXPECT_EQ(session::display_name(file), session::display_name(dir.path()) + "\\" + name);
    EXPECT_EQ(events_in(file), std::vector<std::string>{"start"});
    EXPECT_EQ(refusal(use_for("new recording"), file),
              "Cannot write " + session::display_name(file) + ": the file exists already");

    const auto preset = dir.path() / session::path_from_utf8("Reinigung \u00E9t\u00E9.json");
    session::save_preset(preset, kPreset);
    EXPECT_EQ(session::load_preset(preset).settings, kPreset.settings);
}

// Behind \\?\ Windows takes a name as it stands, as it does for paths too
// long for the usual form: nul.json there is a file like any other.
TEST(WindowsFiles, ALongFormNameIsAFile) {
    const TempDir dir;
    const std::filesystem::path file = LR"(\\?\)" + (dir / "nul.json").native();
    session::save_preset(file, kPreset);
    EXPECT_EQ(session::load_preset(file).settings, kPreset.settings);
    // Removed by the same name: without \\?\ it is the null device.
    EXPECT_TRUE(std::filesystem::remove(file));
}

// Each row is flushed to the disk before the next: a recorder killed in the
// middle of its rows leaves every row it had written, whole, and at most the
// one it was writing cut short and named.
TEST(WindowsFiles, RowsWrittenBeforeTheRecorderIsKilledReadBack) {
    const TempDir dir;
    const auto file = dir.path() / session::path_from_utf8("Lauf \u00FC.csv");
    Child recorder({L"record", file.native(), L"0"});
    ASSERT_TRUE(recorder.ready());
    recorder.kill();

    session::RecordingSummary summary;
    const auto events = events_in(file, &summary);
    ASSERT_GE(events.size(), 10u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i], "row " + std::to_string(i + 1));
    }
    if (summary.incomplete_line) {
        EXPECT_EQ(*summary.incomplete_line, events.size() + 2);
    }
}

// As some spreadsheet programs do, another program holds the file and
// shares it with no one: every use is refused with that reason, and the file
// is left as it was.
TEST(WindowsFiles, AFileAnotherProgramHoldsIsRefusedWithThatReason) {
    const TempDir dir;
    const auto file = dir / "held.csv";
    write_text(file, "kept\r\n");
    Child holder({L"hold", file.native()});
    ASSERT_TRUE(holder.ready());
    for (const char* use :
         {"preset load", "preset save", "recording over", "recording read", "option to read"}) {
        SCOPED_TRACE(use);
        const std::string message = refusal(use_for(use), file);
        EXPECT_TRUE(
            message.ends_with(session::display_name(file) + ": another program has it open"))
            << message;
    }
    holder.kill();
    EXPECT_EQ(file_text(file), "kept\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "held.csv.saving"));
}

// A recording another panel is still making opens to be looked at, but is
// neither recorded over nor replaced: its rows stay.
TEST(WindowsFiles, ARecordingStillBeingMadeOpensButStaysItsRecorders) {
    const TempDir dir;
    const auto file = dir / "live.csv";
    Child recorder({L"record", file.native(), L"3"});
    ASSERT_TRUE(recorder.ready());
    const std::vector<std::string> rows{"row 1", "row 2", "row 3"};
    EXPECT_EQ(events_in(file), rows);
    for (const char* use : {"preset save", "recording over"}) {
        SCOPED_TRACE(use);
        EXPECT_EQ(refusal(use_for(use), file),
                  "Cannot write " + session::display_name(file) + ": another program has it open");
    }
    recorder.kill();
    EXPECT_EQ(events_in(file), rows);
}

}  // namespace

#endif
