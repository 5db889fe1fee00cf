/*
 * Drives a Recorder through readings and events and compares the CSV file it leaves with exact
 * text, both on good runs and when the file cannot be opened or runs out of room. Two builders
 * supply the readings, and a clock that steps by a fixed amount makes the time cells predictable.
 * Several tests read the file while the recorder is still open, which also holds it to passing on
 * its rows straight away. The tests that need FIFOs or file size limits are built on POSIX systems
 * alone.
 */
#include "session/recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "session/recording_reader.h"
#include "tests/session/temp_dir.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <csignal>

#include "tests/support/special_files.h"
#endif

namespace {

using namespace std::chrono_literals;
namespace engine = openframe::engine;
namespace session = openframe::session;
using engine::Event;
using engine::Field;
using engine::Reading;
using Kind = engine::Event::Kind;
using openframe::session::testing::file_text;
using openframe::session::testing::TempDir;
using openframe::session::testing::write_text;
using session::Overwrite;
using session::Recorder;
using session::RecordError;

// Spelled out by hand, so that a change to the recorder's own columns shows up here. There are
// eighteen, and the line ends in CR LF like the rows.
const std::string kHeader =
    "time,seconds,f,frequency_khz,p,w,m,s,d,r,potentiometer,phase,current,tracking,"
    "ac_current,status_code,status_text,event\r\n";

// Starts at 2026-12-16T00:41:02.123Z and moves on 250 ms with every look.
struct SteppingClock {
    session::TimePoint next =
        session::TimePoint{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16}} + 41min + 2s +
        123ms;
    session::TimePoint operator()() {
        const session::TimePoint now = next;
        // The recorder's first look becomes the start, 02.123, so the first row reads 02.373 and
        // 0.250 seconds, the second 02.623 and 0.500.
        next += 250ms;
        return now;
    }
};

Reading first_pass() {
    Reading r;
    r.pass = Reading::Pass::First;
    r.version = "SR1.2";
    // Seven values in the column order f, p, w, m, s, d, r. The last, 10, gets no mark below,
    // which is why the r cell of the expected row is empty.
    r.settings = {128, 60, 50, 40, 7, 3, 10};
    for (const Field f : {Field::Version, Field::Frequency, Field::Power, Field::PwmPeriod,
                          Field::PwmRatio, Field::FastSweep, Field::Sweep}) {
        r.mark(f);
    }
    return r;
}

Reading loop(engine::MeasureForm form, char status) {
    Reading r;
    r.pass = Reading::Pass::Loop;
    r.potentiometer = 42;
    // Tracking is the raw value: the row shows it less 30, so 35 comes out as 5. The short form
    // leaves the AC current cell empty although 777 is still in the struct.
    r.measurements = {
        .phase = 512, .current = 300, .tracking = 35, .form = form, .ac_current = 777};
    r.status = status;
    for (const Field f : {Field::Potentiometer, Field::Measurements, Field::Status}) {
        r.mark(f);
    }
    return r;
}

// The system's clock set back an hour mid-recording (NTP, daylight saving on
// a machine kept in local time): the rows go on from where they were, and
// the file opens again.
TEST(Recorder, AClockSetBackWritesARecordingThatStillOpens) {
    const TempDir dir;
    const auto file = dir / "session.csv";
    SteppingClock wall_source;
    session::TimePoint wall = wall_source();
    auto steady = std::chrono::steady_clock::time_point{};
    // Both times are read through references, so the test moves the clock by changing its two
    // variables, and a copy of the clock would follow as well.
    session::SteadyWallClock clock([&wall] { return wall; }, [&steady] { return steady; });
    {
        // The inner block ends the recorder's life before the file is read back.
        Recorder recorder(file, Overwrite::No, clock);
        recorder.on_reading(first_pass());
        steady += 350ms;
        // The wall time drops an hour while the steady one gains 350 ms. Rows stamped from the
        // wall would go from 00:41 to 23:41 the day before, and the reader refuses a time earlier
        // than the row before it.
        wall -= 1h;
        recorder.on_reading(loop(engine::MeasureForm::Long, '1'));
        steady += 350ms;
        recorder.on_reading(loop(engine::MeasureForm::Long, '1'));
        ASSERT_FALSE(recorder.failed()) << recorder.error();
    }
    std::vector<session::TimePoint> times;
    session::read_recording(
        file, [&times](const session::RecordedRow& row) { times.push_back(row.time); });
    ASSERT_EQ(times.size(), 3U);
    EXPECT_EQ(times[1] - times[0], 350ms);
    EXPECT_EQ(times[2] - times[1], 350ms);
}

TEST(Recorder, WritesEachRowAsItHappens) {
    const TempDir dir;
    const auto file = dir / "session.csv";
    Recorder recorder(file, Overwrite::No, SteppingClock{});
    EXPECT_EQ(file_text(file), kHeader);

    recorder.on_event(Event{.kind = Kind::Connected});
    recorder.on_reading(first_pass());
    // SettingChanged leaves no row and takes no look at the clock: the row for SettingWritten
    // reads 0.750, one step after the first pass at 0.500.
    recorder.on_event(
        Event{.kind = Kind::SettingChanged, .setting = engine::Setting::Power, .value = 70});
    recorder.on_event(
        Event{.kind = Kind::SettingWritten, .setting = engine::Setting::Power, .value = 70});
    recorder.on_reading(loop(engine::MeasureForm::Long, '1'));
    Reading short_form = loop(engine::MeasureForm::Short, '3');
    // Clears the mark but not the value: 42 stays in the struct, and its cell must still come out
    // empty.
    short_form.recognised.reset(static_cast<std::size_t>(Field::Potentiometer));
    recorder.on_reading(short_form);
    recorder.on_event(Event{.kind = Kind::ActionSent, .action = engine::Action::Stop});
    // The comma and the quotes put this cell in quotes, with the inner ones doubled.
    recorder.on_event(Event{.kind = Kind::ReadFailed, .error = "No reply, \"?\" timed out"});
    recorder.on_event(Event{.kind = Kind::Disconnected});
    recorder.on_event(Event{.kind = Kind::Connected, .reconnect = true});
    recorder.on_event(Event{.kind = Kind::ReadStarted});
    recorder.on_event(Event{.kind = Kind::Connected});

    // Read back with the recorder still open: every row is already in the file.
    EXPECT_EQ(file_text(file),
              kHeader +
                  "2026-12-16T00:41:02.373Z,0.250,,,,,,,,,,,,,,,,connected\r\n"
                  "2026-12-16T00:41:02.623Z,0.500,128,24.297,60,50,40,7,3,,,,,,,,,\r\n"
                  "2026-12-16T00:41:02.873Z,0.750,,,,,,,,,,,,,,,,set p=70\r\n"
                  "2026-12-16T00:41:03.123Z,1.000,,,,,,,,,42,512,300,5,777,1,Status - ON,\r\n"
                  "2026-12-16T00:41:03.373Z,1.250,,,,,,,,,,512,300,5,,3,Status - Overvoltage,\r\n"
                  "2026-12-16T00:41:03.623Z,1.500,,,,,,,,,,,,,,,,stop\r\n"
                  "2026-12-16T00:41:03.873Z,1.750,,,,,,,,,,,,,,,,"
                  "\"read error: No reply, \"\"?\"\" timed out\"\r\n"
                  "2026-12-16T00:41:04.123Z,2.000,,,,,,,,,,,,,,,,disconnected\r\n"
                  "2026-12-16T00:41:04.373Z,2.250,,,,,,,,,,,,,,,,reconnected\r\n"
                  "2026-12-16T00:41:04.623Z,2.500,,,,,,,,,,,,,,,,read started\r\n"
                  "2026-12-16T00:41:04.873Z,2.750,,,,,,,,,,,,,,,,connected\r\n");
    // Twelve calls give eleven rows: SettingChanged has none, and the header is not counted.
    EXPECT_EQ(recorder.rows(), 11u);
    EXPECT_FALSE(recorder.failed());
    EXPECT_EQ(recorder.error(), "");
    EXPECT_EQ(recorder.path(), file);
}

TEST(Recorder, RefusesAnExistingFileUnlessToldToOverwrite) {
    const TempDir dir;
    const auto file = dir / "kept.csv";
    write_text(file, "kept recording\r\n");
    try {
        Recorder refused(file, Overwrite::No);
        FAIL() << "an existing file was accepted";
    } catch (const RecordError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write " + file.string() + ": the file exists already");
    }
    // The refusal has to come before anything truncates the file, or the old text would be gone.
    EXPECT_EQ(file_text(file), "kept recording\r\n");

    // Construction alone replaces the old content: the header is in the file before any row is
    // asked for.
    const Recorder replacing(file, Overwrite::Yes, SteppingClock{});
    EXPECT_EQ(file_text(file), kHeader);
}

TEST(Recorder, NamesTheFileAndTheReasonWhenItCannotStart) {
    const TempDir dir;
    struct Case {
        std::filesystem::path file;
        Overwrite overwrite;
        std::string message;
    };
    std::vector<Case> cases{
        {dir / "missing" / "s.csv", Overwrite::Yes,
         "Cannot write " + (dir / "missing" / "s.csv").string() + ": No such file or directory"},
    };
    // A device is no recording, whether or not it may be overwritten.
    if (std::filesystem::exists("/dev/full")) {
        cases.push_back({"/dev/full", Overwrite::Yes, "/dev/full is a device"});
        cases.push_back({"/dev/full", Overwrite::No, "/dev/full is a device"});
    }
    for (const Case& c : cases) {
        try {
            Recorder recorder(c.file, c.overwrite);
            // Notes the failure and lets the loop go on, where FAIL would leave the test at the
            // first bad case.
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const RecordError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

#if defined(__unix__) || defined(__APPLE__)
// Lets the file grow no further than `bytes` while it lives: writes past it
// fail with EFBIG as on a full disk, without a signal.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Comes before the limit drops, because SIGXFSZ by default ends the process at the first
        // write past it.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Lowers the soft limit and leaves the hard one, so that the destructor can raise it again
        // without privileges. It holds for the whole process, not just for the recorder's file.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undone in reverse: the limit goes back up while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(Recorder, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const TempDir dir;
    for (const auto& special : openframe::test_support::make_special_files(dir.path())) {
        for (const Overwrite overwrite : {Overwrite::No, Overwrite::Yes}) {
            SCOPED_TRACE(std::string(special.what) +
                         (overwrite == Overwrite::Yes ? ", overwriting" : ""));
            // Set up before the open, because opening a FIFO normally blocks until someone opens
            // its other end.
            const openframe::test_support::FifoRescue rescue(special.path);
            try {
                Recorder recorder(special.path, overwrite);
                ADD_FAILURE() << "accepted";
            } catch (const RecordError& e) {
                EXPECT_EQ(std::string(e.what()), special.path.string() + special.refusal);
            }
            EXPECT_FALSE(rescue.had_to()) << "the open waited for the other end";
            // Overwrite::Yes must not remove or replace the special file either.
            EXPECT_TRUE(std::filesystem::exists(special.path));
        }
    }
}

TEST(Recorder, StopsQuietlyAtTheFirstFailedWriteAndKeepsWholeRows) {
    const TempDir dir;
    const auto file = dir / "full.csv";
    Recorder recorder(file, Overwrite::No, SteppingClock{});
    recorder.on_event(Event{.kind = Kind::Connected});
    // The header and one whole row: the state the file has to be in after the failure.
    const std::string kept = file_text(file);
    {
        // Room for a few bytes of the next row, not all of it.
        const FileSizeLimit limit(kept.size() + 5);
        // The failure is to be kept for failed() and error(), not thrown at the caller.
        EXPECT_NO_THROW(recorder.on_reading(first_pass()));
    }
    EXPECT_TRUE(recorder.failed());
    EXPECT_EQ(recorder.error(), "Cannot write " + file.string() + ": File too large");
    EXPECT_EQ(recorder.rows(), 1u);

    // With room again, nothing more is written after the failure.
    EXPECT_NO_THROW(recorder.on_reading(first_pass()));
    EXPECT_NO_THROW(recorder.on_event(Event{.kind = Kind::Disconnected}));
    EXPECT_EQ(recorder.rows(), 1u);
    // Equal to the earlier text, so whatever part of the row got in has been taken out again.
    EXPECT_EQ(file_text(file), kept);
}

TEST(Recorder, LeavesNoFileBehindWhenTheHeaderCannotBeWritten) {
    const TempDir dir;
    const auto file = dir / "never.csv";
    // A limit of zero still lets the file be created but stops the first byte of the header, so a
    // constructor that throws has to remove the empty file it made.
    const FileSizeLimit limit(0);
    EXPECT_THROW(Recorder(file, Overwrite::No), RecordError);
    EXPECT_FALSE(std::filesystem::exists(file));
}
#endif

}  // namespace
