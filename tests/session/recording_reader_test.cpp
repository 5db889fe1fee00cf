/*
 * Writes CSV text to a temporary file, runs read_recording over it and checks the rows handed to
 * the callback, the summary it returns or the error it throws. The text is put together from a
 * header and three ready rows, so the tests do not depend on the recorder. The refusals are one
 * table of bad files with the line and words that the message must hold. Others cover a last row
 * cut off, a file that grows under the reader, and progress calls, which come between blocks and
 * can cancel the read.
 */
#include "session/recording_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/session/temp_dir.h"

#if defined(__unix__) || defined(__APPLE__)
#include "tests/support/special_files.h"
#endif

namespace {

namespace session = openframe::session;
using openframe::session::testing::TempDir;
using openframe::session::testing::write_text;
using session::RecordedRow;
using session::RecordingError;

// Has to match the reader's columns byte for byte: the table below shows one renamed column or one
// stray byte being enough for a refusal.
const std::string kHeader =
    "time,seconds,f,frequency_khz,p,w,m,s,d,r,potentiometer,phase,current,tracking,"
    "ac_current,status_code,status_text,event\r\n";
// The three rows carry rising times, 02.623, 02.873 and 03.123, and have to be joined in that
// order, because the reader refuses a row earlier than the one before it.
const std::string kSettings = "2026-12-16T00:41:02.623Z,0.500,128,24.297,60,50,40,7,3,,,,,,,,,\r\n";
const std::string kStart = "2026-12-16T00:41:02.873Z,0.750,,,,,,,,,,,,,,,,start\r\n";
const std::string kLoop =
    "2026-12-16T00:41:03.123Z,1.000,,,,,,,,,42,512,300,5,777,1,Status - ON,\r\n";

// The header, a Start and this many copies of one loop row.
std::string run_of(int loops) {
    // The copies share one time, which the reader accepts: equal times pass, earlier ones do not.
    // The result holds loops + 1 rows, since the Start counts too.
    std::string text = kHeader + kStart;
    for (int i = 0; i < loops; ++i) {
        text += kLoop;
    }
    return text;
}

// Collects the rows into a vector for tests that want them all at once. If the read throws, the
// rows gathered so far are lost and the summary stays untouched, so the cancel test calls
// read_recording itself.
std::vector<RecordedRow> rows_of(const std::filesystem::path& file,
                                 session::RecordingSummary* summary = nullptr,
                                 const session::Progress& progress = {},
                                 session::ReadOptions options = {}) {
    std::vector<RecordedRow> rows;
    const auto result = session::read_recording(
        file, [&rows](const RecordedRow& row) { rows.push_back(row); }, progress, options);
    if (summary != nullptr) {
        *summary = result;
    }
    return rows;
}

// The temporary stream closes at the end of the statement, so the bytes are in the file when this
// returns. The growing file test relies on that.
void append_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// What stands at the path in place of a regular file; None means that the content is written
// there.
enum class Special { None, Missing, Directory, Fifo };

// One row of the refusal table. The words are looked for one by one anywhere in the message, so
// its exact wording stays free between them.
struct BadFile {
    const char* name;
    std::string content;
    std::size_t line;  // 0: the message names no line
    std::vector<std::string> words;
    Special special = Special::None;
};

// Every way a file can fail to be a recording, each named with the file, the
// line an editor shows and the reason in the operator's words.
TEST(RecordingReader, RefusesWhatIsNoRecordingAndSaysWhereAndWhy) {
    const std::vector<BadFile> cases {
        {"empty", "", 0, {"is empty"}},
            {"some other table", "a,b,c\r\n1,2,3\r\n", 1, {"header has 3 columns", "has 18"}},
            {"a list", "name\r\nann\r\n", 1, {"header has 1 column where"}},
            {"a header with a byte the eye cannot see",
             "time,seconds,f\x7F,frequency_khz,p,w,m,s,d,r,potentiometer,phase,current,tracking,"
             "ac_current,status_code,status_text,event\r\n" +
                 kLoop,
             1,
             {"column 3 is \"f\\x7F\"", "a recording has \"f\""}},
            {"a renamed column",
             "time,seconds,freq,frequency_khz,p,w,m,s,d,r,potentiometer,phase,current,tracking,"
             "ac_current,status_code,status_text,event\r\n" +
                 kLoop,
             1,
             {"column 3 is \"freq\"", "a recording has \"f\""}},
            {"the header alone, cut before its line end",
             kHeader.substr(0, 40),
             1,
             {"header stops before its line end"}},
            {"binary",
             kHeader + kStart + "\x89PNG" + std::string(3, '\0') + "\rIHDR\r\n",
             3,
             {"NUL byte", "not a recording"}},
            {"a row short of a cell",
             kHeader + kStart + "2026-12-16T00:41:03.123Z,1.000,,,,,,,,42,512,300,5,777,1,ON,\r\n",
             3,
             {"17 cells where a recording row has 18"}},
            {"a line longer than any row",
             kHeader + kStart + std::string(70'000, 'x') + "\r\n",
             3,
             {"more than 64 KiB", "not a recording"}},
            {"a blank line", kHeader + kStart + "\r\n" + kLoop, 3, {"1 cell where"}},
            {"a quoted event over two lines counts both",
             kHeader + "2026-12-16T00:41:02.873Z,0.750,,,,,,,,,,,,,,,,\"read error: a\r\nb\"\r\n" +
                 "2026-12-16T00:41:03.123Z,1.000\r\n",
             4,
             {"2 cells"}},
            {"a quote never closed",
             kHeader + "2026-12-16T00:41:02.873Z,0.750,,,,,,,,,,,,,,,,\"read error: a\r\n" + kLoop,
             2,
             {"never closed", "not CSV"}},
            {"text after a closing quote",
             kHeader + "2026-12-16T00:41:02.873Z,0.750,,,,,,,,,,,,,,,,\"stop\"x\r\n",
             2,
             {"cell 18", "not CSV"}},
            {"a quote inside a plain cell",
             kHeader + "2026-12-16T00:41:02.873Z,0.750,,,,,,,,,,,,,,,,sto\"p\r\n",
             2,
             {"cell 18", "not CSV"}},
            {"a time in another form",
             kHeader + kStart + "2026-12-16 00:41:03,1.000,,,,,,,,,42,512,300,5,777,1,ON,\r\n",
             3,
             {"\"2026-12-16 00:41:03\"", "not a time"}},
            {"a date that does not exist",
             kHeader + "2026-02-30T00:41:02.873Z,0.750,,,,,,,,,,,,,,,,start\r\n",
             2,
             {"not a time"}},
            {"a time running backwards",
             kHeader + kLoop + kStart,
             3,
             {"2026-12-16T00:41:02.873Z", "earlier than the row before it",
              "2026-12-16T00:41:03.123Z"}},
            {"seconds not a number",
             kHeader + "2026-12-16T00:41:03.123Z,1.0.0,,,,,,,,,42,512,300,5,777,1,ON,\r\n",
             2,
             {"seconds is \"1.0.0\", not a number"}},
            {"a setting not a number",
             kHeader + "2026-12-16T00:41:02.623Z,0.500,128,24.297,60%,50,40,7,3,,,,,,,,,\r\n",
             2,
             {"p is \"60%\", not a number"}},
            {"a meter not a number",
             kHeader + kStart + "2026-12-16T00:41:03.123Z,1.000,,,,,,,,,42,512,3o0,5,777,1,ON,\r\n",
             3,
             {"current is \"3o0\", not a number"}},
            {"a meter beyond any number the board sends",
             kHeader + "2026-12-16T00:41:03.123Z,1.000,,,,,,,,,42,512,300,5,99999999999,1,ON,\r\n",
             2,
             {"ac_current is \"99999999999\", not a number"}},
            {"no such file", "", 0, {"Cannot read", "No such file or directory"}, Special::Missing},
            {"a directory", "", 0, {"is a directory"}, Special::Directory},
#if defined(__unix__) || defined(__APPLE__)
            {"a FIFO", "", 0, {"is a FIFO (named pipe)"}, Special::Fifo},
#endif
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that a directory or FIFO made at run.csv does not
        // stand in the way of the next one, and Missing has nothing to set up.
        const TempDir dir;
        const auto file = dir / "run.csv";
        switch (c.special) {
            case Special::None:
                write_text(file, c.content);
                break;
            case Special::Missing:
                break;
            case Special::Directory:
                std::filesystem::create_directory(file);
                break;
            case Special::Fifo:
#if defined(__unix__) || defined(__APPLE__)
                openframe::test_support::make_fifo(file);
#endif
                // Where FIFOs cannot be made the table has no such case, and this branch does
                // nothing.
                break;
        }
#if defined(__unix__) || defined(__APPLE__)
        // A reader waiting for a writer would otherwise hang the test.
        const openframe::test_support::FifoRescue rescue(file);
#endif
        try {
            // The rows do not matter here: cases such as the backwards time may hand over good
            // ones before the error.
            session::read_recording(file, [](const RecordedRow&) {});
            ADD_FAILURE() << "read as a recording";
        } catch (const RecordingError& e) {
            const std::string message = e.what();
            if (c.line > 0) {
                EXPECT_EQ(
                    message.rfind(file.string() + ", line " + std::to_string(c.line) + ": ", 0), 0u)
                    << message;
            } else {
                // Without a line the file may stand anywhere, since some messages open with words
                // such as "Cannot read".
                EXPECT_NE(message.find(file.string()), std::string::npos) << message;
                EXPECT_EQ(message.find(", line "), std::string::npos) << message;
            }
            for (const std::string& word : c.words) {
                EXPECT_NE(message.find(word), std::string::npos) << word << " in: " << message;
            }
        }
#if defined(__unix__) || defined(__APPLE__)
        // Opening a FIFO to read normally waits for a writer; the refusal has to come without that
        // wait.
        EXPECT_FALSE(rescue.had_to());
#endif
    }
}

// Spreadsheet programs save UTF-8 with a byte-order mark before the header.
TEST(RecordingReader, ReadsAFileThatStartsWithAByteOrderMark) {
    const TempDir dir;
    const auto file = dir / "run.csv";
    // The mark has to be dropped before the header is compared, or the first column would not
    // match "time". Three rows are the Start and two loops.
    write_text(file, "\xEF\xBB\xBF" + run_of(2));
    EXPECT_EQ(rows_of(file).size(), 3U);
}

// A crash while a row was being written leaves it without its line end: the
// rows before it are the recording, and the cut row is named, not read.
TEST(RecordingReader, ALastRowCutOffIsLeftOutAndNamed) {
    // Ends inside an open quote with no line end after it. In the refusal table an open quote is
    // followed by further line ends, and there it is an error.
    const std::string cut_event = "2026-12-16T00:41:03.373Z,1.250,,,,,,,,,,,,,,,,\"read error: ";
    // A row counts once its LF is there. The first cut keeps 40 of 72 characters and stops between
    // the digits of 42, so its potentiometer would read 4. The third has all its cells and the
    // fourth even its CR, yet both are left out as well.
    const std::vector<std::pair<const char*, std::string>> cuts{
        {"among its cells", kLoop.substr(0, 40)},
        {"inside a quoted event", cut_event},
        {"just before the line end", kLoop.substr(0, kLoop.size() - 2)},
        {"between CR and LF", kLoop.substr(0, kLoop.size() - 1)},
    };
    for (const auto& [where, cut] : cuts) {
        SCOPED_TRACE(where);
        const TempDir dir;
        const auto file = dir / "crashed.csv";
        write_text(file, kHeader + kSettings + kStart + kLoop + cut);
        session::RecordingSummary summary;
        const auto rows = rows_of(file, &summary);
        // Stops here if the count is wrong, because back() on an empty vector is undefined.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(summary.rows, 3u);
        EXPECT_EQ(rows.back().line, 4u);
        EXPECT_EQ(rows.back().current, 300);
        EXPECT_EQ(summary.incomplete_line, 5u);
    }

    const TempDir dir;
    const auto whole = dir / "whole.csv";
    write_text(whole, kHeader + kStart + kLoop);
    session::RecordingSummary summary;
    EXPECT_EQ(rows_of(whole, &summary).size(), 2u);
    // A file that ends with a line end reports no incomplete line.
    EXPECT_FALSE(summary.incomplete_line);
}

// What a row holds, as the handler gets it: quotes undone, tracking as the
// file has it, the kind of row told by its cells.
TEST(RecordingReader, HandsOverEachRowWithItsCells) {
    const TempDir dir;
    const auto file = dir / "run.csv";
    // The first added row has no potentiometer or status, the second has nothing but its times,
    // and the third is an event with doubled quotes.
    write_text(file, kHeader + kSettings + kStart + kLoop +
                         "2026-12-16T00:41:03.373Z,1.250,,,,,,,,,,-30,7,-12,,,,\r\n"
                         "2026-12-16T00:41:03.623Z,1.500,,,,,,,,,,,,,,,,\r\n"
                         "2026-12-16T00:41:03.873Z,1.750,,,,,,,,,,,,,,,,"
                         "\"read error: No reply, \"\"?\"\" timed out\"\r\n");
    const auto rows = rows_of(file);
    ASSERT_EQ(rows.size(), 6u);
    using Kind = RecordedRow::Kind;
    EXPECT_EQ(rows[0].kind, Kind::Settings);
    EXPECT_EQ(rows[1].kind, Kind::Event);
    EXPECT_EQ(rows[2].kind, Kind::Loop);
    EXPECT_EQ(rows[2].potentiometer, 42);
    EXPECT_EQ(rows[2].ac_current, 777);
    EXPECT_TRUE(rows[2].has_status);
    EXPECT_EQ(rows[3].kind, Kind::Loop);
    // An empty cell is absent, not zero.
    EXPECT_FALSE(rows[3].potentiometer);
    EXPECT_EQ(rows[3].phase, -30);
    // The offset of 30 was taken off when the row was recorded; the reader must not take it off
    // again and make this -42.
    EXPECT_EQ(rows[3].tracking, -12);
    EXPECT_FALSE(rows[3].has_status);
    // A loop that recognised nothing is still a loop: a gap in the readings.
    EXPECT_EQ(rows[4].kind, Kind::Loop);
    EXPECT_EQ(rows[5].kind, Kind::Event);
    EXPECT_EQ(rows[5].line, 7u);
    EXPECT_EQ(rows[5].time, std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} +
                                std::chrono::minutes{41} + std::chrono::milliseconds{3873});
}

// Read block by block while it is still being recorded, a file grows under
// the reader: refused, rather than replayed as far as it happened to get.
TEST(RecordingReader, RefusesAFileThatGrowsWhileItIsRead) {
    const TempDir dir;
    const auto file = dir / "live.csv";
    // The twenty loop rows alone are 1,440 bytes, so with blocks of 256 the progress call comes
    // while much of the file is still unread.
    const std::string text = run_of(20);
    write_text(file, text);
    bool appended = false;
    // Uses the progress call as a way into the middle of the read. The flag keeps it to one added
    // row; otherwise the file would grow again at every call.
    const auto grow = [&](std::uint64_t, std::uint64_t) {
        if (!appended) {
            append_text(file, kLoop);
            appended = true;
        }
        return true;
    };
    try {
        rows_of(file, nullptr, grow, {.block_size = 256});
        FAIL() << "a growing file was read";
    } catch (const RecordingError& e) {
        const std::string message = e.what();
        // The size named is the one at opening, without the row added later.
        EXPECT_EQ(message.rfind(file.string() + " changed while it was read (" +
                                    std::to_string(text.size()) + " bytes when opened",
                                0),
                  0u)
            << message;
    }
}

TEST(RecordingReader, ProgressCountsUpToTheSizeAndCanCancel) {
    const TempDir dir;
    const auto file = dir / "run.csv";
    // The header is 120 bytes, the Start 53 and each loop 72, so the file has 7,373 bytes and
    // takes several blocks of 1,000.
    const std::string text = run_of(100);
    write_text(file, text);
    const session::ReadOptions small{.block_size = 1000};

    std::vector<std::uint64_t> seen;
    const auto watch = [&](std::uint64_t read, std::uint64_t total) {
        EXPECT_EQ(total, text.size());
        seen.push_back(read);
        return true;
    };
    EXPECT_EQ(rows_of(file, nullptr, watch, small).size(), 101u);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The last call has to report the whole size, so that a progress display ends at its full
    // mark.
    EXPECT_EQ(seen.back(), text.size());

    std::size_t handed = 0;
    // Lets the first call pass and cancels at the second. The lambda is mutable because it keeps
    // the count in itself.
    const auto stop_at_second = [calls = 0](std::uint64_t, std::uint64_t) mutable {
        return ++calls < 2;
    };
    EXPECT_THROW(session::read_recording(
                     file, [&handed](const RecordedRow&) { ++handed; }, stop_at_second, small),
                 session::RecordingCancelled);
    // Only the rows the first block held whole.
    const std::string first_block = text.substr(0, small.block_size);
    // One is taken off for the header. The first 1,000 bytes hold the header, the Start and 11
    // whole loops, 13 line ends in all, so 12 rows are handed over; the twelfth loop is split by
    // the block's end and does not count.
    EXPECT_EQ(handed, static_cast<std::size_t>(
                          std::count(first_block.begin(), first_block.end(), '\n') - 1));
}

}  // namespace
