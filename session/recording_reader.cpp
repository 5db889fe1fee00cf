/*
 * Reads a recording block by block, finds each row's line end with a small state machine, splits
 * the row in place, checks it and hands it to the caller's handler. The header must match the
 * recorder's column names before a row is delivered. Rows go out as they are found, so the handler
 * may already hold some when a later row or the closing size check throws. An unfinished last row
 * is reported in the summary instead of delivered.
 */
#include "session/recording_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "session/csv.h"
#include "session/regular_file.h"
#include "session/row.h"

namespace openframe::session {

namespace {

using Millis = std::chrono::sys_time<std::chrono::milliseconds>;

// Where each cell sits in a row, checked against the names the recorder
// writes so the two cannot drift apart.
enum Column : std::size_t {
    // Columns 4 to 8 have no name here; deliver reaches them by counting from kFrequency to
    // kLastSetting.
    kTime = 0,
    kSeconds = 1,
    kFrequency = 2,
    kFrequencyKhz = 3,
    kLastSetting = 9,
    kPotentiometer = 10,
    // The names from here on count up from kPotentiometer, which makes kEvent 17 and the expected
    // column count 18.
    kPhase,
    kCurrent,
    kTracking,
    kAcCurrent,
    kStatusCode,
    kStatusText,
    kEvent,
};
// Usable at compile time, so a column that moves or is renamed in kColumns stops the build at the
// assertions below instead of filling the wrong field.
constexpr bool named(std::size_t column, std::string_view name) {
    return std::string_view(kColumns[column]) == name;
}
static_assert(kEvent + 1 == kColumnCount);
static_assert(named(kTime, "time") && named(kSeconds, "seconds") && named(kFrequency, "f") &&
              named(kFrequencyKhz, "frequency_khz") && named(kLastSetting, "r") &&
              named(kPotentiometer, "potentiometer") && named(kPhase, "phase") &&
              named(kCurrent, "current") && named(kTracking, "tracking") &&
              named(kAcCurrent, "ac_current") && named(kStatusCode, "status_code") &&
              named(kEvent, "event"));

// No row the recorder writes comes near this. A longer one means the file is
// something else, and the bound keeps the buffer small whatever the file holds.
constexpr std::size_t kLongestRow = 64 * 1024;

// Enough of a cell to recognise it in a message, whatever the file holds;
// every byte outside printable ASCII escaped, so that what differs from the
// expected text is visible.
std::string quoted(std::string_view cell) {
    constexpr std::size_t kShown = 40;
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : cell.substr(0, kShown)) {
        // Plain char may be signed; without the cast a byte such as 0xEF would be negative and
        // index kHex out of bounds. Here it comes out as \xEF.
        const auto u = static_cast<unsigned char>(c);
        // The backslash and the quote are escaped as well, so an escape in the message cannot be
        // confused with the same characters standing in the cell.
        if (u < 0x20 || u >= 0x7f || c == '\\' || c == '"') {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += cell.size() > kShown ? "...\"" : "\"";
    return out;
}

// Spreadsheet programs start a UTF-8 file with a byte-order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string cells_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " cell" : " cells");
}

// The caller must make sure that at + count lies within the text; parse_time does so by checking
// the length first. At most four digits are asked for, so value cannot overflow.
bool digits(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// "2026-12-16T00:41:02.123Z", exactly as utc_millis_text writes it.
std::optional<Millis> parse_time(std::string_view text) {
    // The length is tested first because the fixed positions after it, and the digit groups below,
    // are read without further bounds checks.
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned milli = 0;
    if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
        !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) ||
        !digits(text, 17, 2, second) || !digits(text, 20, 3, milli)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{month}, std::chrono::day{day}};
    // ok() refuses dates the calendar lacks, such as 30 February. The time of day needs its own
    // limits, since the sum below would silently carry 25 hours into the next day.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return Millis{std::chrono::sys_days{date}} + std::chrono::hours{hour} +
           std::chrono::minutes{minute} + std::chrono::seconds{second} +
           std::chrono::milliseconds{milli};
}

std::optional<std::int32_t> parse_int(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The whole cell must be consumed, so "12a" is refused, as are an empty text, a leading space
    // or plus sign, and a value beyond 32 bits such as 2147483648.
    if (error != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// "12.345" or "-0.250": engine::seconds_in_millis_text's form, the decimals optional.
bool is_seconds(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    // Without a point the whole text is the integer part. With one, digits are required on both
    // sides: "12." and ".5" are refused, and so is "1.2.3", whose fraction still holds a point.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const auto all_digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return !whole.empty() && all_digits(whole) &&
           (point == std::string_view::npos || (!fraction.empty() && all_digits(fraction)));
}

#ifdef _WIN32
long long read_some(int fd, char* to, std::size_t n) {
    // _read takes an unsigned count and accepts no more than INT_MAX. Reading less than asked is
    // fine, as read_block goes by the number of bytes returned.
    return _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX)));
}

std::uint64_t size_of(int fd) {
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    return static_cast<std::uint64_t>(st.st_size);
}
#else
long long read_some(int fd, char* to, std::size_t n) {
    ssize_t got = 0;
    // A signal can interrupt the read before a byte has arrived; that is tried again, not reported
    // as a failure.
    do {
        got = ::read(fd, to, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

std::uint64_t size_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    return static_cast<std::uint64_t>(st.st_size);
}
#endif

class Reader {
  public:
    // The handler and the progress callback are held by reference and must outlive the Reader.
    // name_ is declared before fd_ because open() uses it in its messages. A block size of 0 is
    // raised to 1, since a read of no bytes would look like the end of the file.
    Reader(const std::filesystem::path& file, const RowHandler& on_row, const Progress& progress,
           const ReadOptions& options)
        : name_(display_name(file)),
          on_row_(on_row),
          progress_(progress),
          block_(std::max<std::size_t>(options.block_size, 1)),
          fd_(open(file)) {}
    ~Reader() { close_descriptor(fd_); }
    // A copy would close the same descriptor a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    RecordingSummary run();

  private:
    int open(const std::filesystem::path& file) const;
    // The text is joined straight onto the file's name, so it must bring its own leading space or
    // comma.
    [[noreturn]] void fail(const std::string& what) const { throw RecordingError(name_ + what); }
    [[noreturn]] void fail_at(std::size_t line, const std::string& what) const {
        fail(", line " + std::to_string(line) + ": " + what);
    }
    bool read_block();
    bool find_row_end();
    std::size_t split(char* begin, char* end, std::size_t line);
    void take_row(std::size_t end);
    void check_header(std::size_t count) const;
    void deliver(std::size_t count, std::size_t line);
    std::optional<std::int32_t> number(std::size_t column, std::size_t line) const;
    void finish();

    std::string name_;
    const RowHandler& on_row_;
    const Progress& progress_;
    std::size_t block_;
    int fd_;
    // The size when reading began and the bytes read since. The two must agree at the end, and
    // read_ may not pass size_ on the way.
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;

    // The bytes not yet handed over: [row_, end_) of buffer_, the current
    // row scanned up to scanned_.
    std::vector<char> buffer_;
    // Offsets into buffer_, kept as row_ <= scanned_ <= end_.
    std::size_t row_ = 0;
    std::size_t scanned_ = 0;
    std::size_t end_ = 0;
    // Where the scan stands in the current row: a quote is special only at
    // the start of a cell and inside a quoted one.
    enum class Scan : std::uint8_t { CellStart, Plain, Quoted, QuoteInQuoted };
    Scan scan_ = Scan::CellStart;
    // Counted from zero within the current row, for messages only.
    std::size_t cell_ = 0;
    // Line ends inside quoted cells of the current row. line_ is the line the row starts on, so
    // the sum of the two is the line being scanned.
    std::size_t newlines_in_row_ = 0;
    std::size_t line_ = 1;

    // Views into buffer_ for the row split last, invalid once the buffer is moved or grown. After
    // a short row the remaining entries are left from an earlier one, so the count must be checked
    // before the cells are used.
    std::array<std::string_view, kColumnCount> cells_{};
    bool header_seen_ = false;
    std::optional<Millis> last_time_;
    RecordingSummary summary_;
};

int Reader::open(const std::filesystem::path& file) const {
    try {
        return open_regular(file, OpenFor::Reading);
    } catch (const NotRegularFile& e) {
        throw RecordingError(e.what());
    } catch (const std::system_error& e) {
        throw RecordingError("Cannot read " + name_ + ": " + e.code().message());
    }
}

RecordingSummary Reader::run() {
    try {
        size_ = size_of(fd_);
    } catch (const std::system_error& e) {
        throw RecordingError("Cannot read " + name_ + ": " + e.code().message());
    }
    buffer_.resize(block_);
    for (;;) {
        // One block may complete many rows; all of them are handed over before more is read, so
        // only an unfinished row is left in the buffer.
        while (find_row_end()) {
        }
        if (!read_block()) {
            break;
        }
    }
    finish();
    return summary_;
}

// Appends one block behind what is left of the current row. False at the end
// of the file.
bool Reader::read_block() {
    // Moves the unfinished row to the front and shifts the offsets with it, so scanning resumes at
    // the same byte: row_ 900 with scanned_ and end_ at 1000 becomes 0, 100 and 100.
    if (row_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + row_, end_ - row_);
        scanned_ -= row_;
        end_ -= row_;
        row_ = 0;
    }
    // The unfinished row is shorter than kLongestRow here, or find_row_end would have thrown, so
    // the buffer stays below that bound plus one block.
    if (buffer_.size() < end_ + block_) {
        buffer_.resize(end_ + block_);
    }
    const long long got = read_some(fd_, buffer_.data() + end_, block_);
    if (got < 0) {
        throw RecordingError("Cannot read " + name_ + ": " +
                             std::generic_category().message(errno));
    }
    if (got == 0) {
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    read_ += static_cast<std::uint64_t>(got);
    // Tested before the new block is scanned, so no row from a block that runs past the opening
    // size is delivered.
    if (read_ > size_) {
        // Still being written: what comes now was not there when it opened.
        fail(" changed while it was read (" + std::to_string(size_) +
             " bytes when opened, more since): is it still being recorded? Open it again once "
             "the recording has stopped");
    }
    // An empty callback means no progress is wanted; one that returns false cancels before this
    // block's rows are delivered.
    if (progress_ && !progress_(read_, size_)) {
        throw RecordingCancelled("Reading " + name_ + " was cancelled");
    }
    return true;
}

// Scans on to the current row's line end, which a quoted cell may hide, and
// hands the row over when it is there. False when the row goes on beyond
// what has been read.
bool Reader::find_row_end() {
    const char* data = buffer_.data();
    const std::size_t limit = std::min(end_, row_ + kLongestRow);
    for (std::size_t i = scanned_; i < limit; ++i) {
        const char c = data[i];
        if (c == '\0') {
            fail_at(line_ + newlines_in_row_,
                    "holds a NUL byte, so this is a binary file, not a recording");
        }
        // Inside quotes, commas and line ends belong to the cell. Line ends are only counted, to
        // keep later line numbers right.
        if (scan_ == Scan::Quoted) {
            // Whether this quote closes the cell or is half of a doubled one depends on the next
            // byte. For "a""b" the state goes Quoted, QuoteInQuoted, Quoted, QuoteInQuoted, and
            // the comma or line end after it closes the cell.
            if (c == '"') {
                scan_ = Scan::QuoteInQuoted;
            } else if (c == '\n') {
                ++newlines_in_row_;
            }
            continue;
        }
        if (c == '\n') {
            // take_row moves row_ and resets the scan state, so the limit worked out above no
            // longer holds and the caller has to call again.
            take_row(i + 1);
            return true;
        }
        if (c == ',') {
            scan_ = Scan::CellStart;
            ++cell_;
        } else if (c == '"') {
            if (scan_ == Scan::Plain) {
                fail_at(line_ + newlines_in_row_,
                        "cell " + std::to_string(cell_ + 1) +
                            " has a quote inside without starting with one: not CSV");
            }
            // At a cell's start it opens the quoting; right after a quote in
            // a quoted cell it is a doubled one and the quoting goes on.
            scan_ = Scan::Quoted;
        } else {
            // Text after a closing quote: split names it once the row is whole.
            scan_ = Scan::Plain;
        }
    }
    // Together with scan_ this lets the next call go on without rescanning, even when a doubled
    // quote is cut in two by a block boundary.
    scanned_ = limit;
    // Reached when 65536 bytes hold no line end; a row whose LF is the last of those bytes still
    // passes.
    if (limit - row_ == kLongestRow) {
        fail_at(line_, scan_ == Scan::Quoted
                           ? "a quote opened on this line is never closed: not CSV"
                           : "runs on for more than 64 KiB without a line end: not a recording");
    }
    return false;
}

// Splits [begin, end), the row without its line end, into cells_, undoing
// the quoting in place. Returns how many cells the row has, also beyond the
// ones cells_ holds.
std::size_t Reader::split(char* begin, char* end, std::size_t line) {
    std::size_t count = 0;
    char* p = begin;
    for (;;) {
        std::string_view cell;
        if (p < end && *p == '"') {
            // The text is written back over the row from the opening quote on. Unquoting only
            // shortens it, so out stays behind in: the six bytes "a""b" become the three of a"b.
            // The raw row is gone afterwards and cannot be split again.
            char* out = p;
            char* in = p + 1;
            for (;;) {
                if (in == end) {
                    fail_at(line, "a quote opened on this line is never closed: not CSV");
                }
                if (*in == '"') {
                    if (in + 1 < end && in[1] == '"') {
                        *out++ = '"';
                        in += 2;
                        continue;
                    }
                    ++in;
                    break;
                }
                *out++ = *in++;
            }
            cell = {p, static_cast<std::size_t>(out - p)};
            p = in;
            // The scan lets text after a closing quote through as plain, so a cell such as "a"b is
            // refused here, where its number is known.
            if (p < end && *p != ',') {
                fail_at(line, "cell " + std::to_string(count + 1) +
                                  " goes on after its closing quote: not CSV");
            }
        } else {
            char* stop = p;
            while (stop < end && *stop != ',') {
                ++stop;
            }
            cell = {p, static_cast<std::size_t>(stop - p)};
            p = stop;
        }
        // Cells beyond the expected number are counted but not stored, so the caller's message can
        // give the row's real width.
        if (count < cells_.size()) {
            cells_[count] = cell;
        }
        ++count;
        // Only a comma leads to another round, so "a," has two cells, the second empty, and an
        // empty line has one.
        if (p == end) {
            return count;
        }
        ++p;  // the comma
    }
}

// end is the offset just past the row's LF.
void Reader::take_row(std::size_t end) {
    char* begin = buffer_.data() + row_;
    char* stop = buffer_.data() + end - 1;  // at the LF
    // Rows ending in CR LF are accepted too; left in place, the CR would become part of the last
    // cell.
    if (stop > begin && stop[-1] == '\r') {
        --stop;
    }
    // Skipped before the header alone; kept, it would make the first column's name differ from
    // "time".
    if (!header_seen_ && static_cast<std::size_t>(stop - begin) >= kByteOrderMark.size() &&
        std::string_view(begin, kByteOrderMark.size()) == kByteOrderMark) {
        begin += kByteOrderMark.size();
    }
    const std::size_t line = line_;
    const std::size_t count = split(begin, stop, line);
    if (!header_seen_) {
        check_header(count);
        header_seen_ = true;
    } else {
        deliver(count, line);
    }
    line_ += 1 + newlines_in_row_;
    newlines_in_row_ = 0;
    scan_ = Scan::CellStart;
    cell_ = 0;
    row_ = end;
    scanned_ = end;
}

void Reader::check_header(std::size_t count) const {
    // The count comes first, as the loop below compares every stored cell and would otherwise meet
    // entries this row did not fill.
    if (count != kColumnCount) {
        fail_at(1, "the header has " + std::to_string(count) +
                       (count == 1 ? " column" : " columns") + " where a recording has " +
                       std::to_string(kColumnCount) + ": not a recording");
    }
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        if (cells_[i] != kColumns[i]) {
            fail_at(1, "the header's column " + std::to_string(i + 1) + " is " + quoted(cells_[i]) +
                           " where a recording has \"" + kColumns[i] + "\": not a recording");
        }
    }
}

std::optional<std::int32_t> Reader::number(std::size_t column, std::size_t line) const {
    const std::string_view cell = cells_[column];
    // An empty cell means the row has no such value and is no error; only text that is not an
    // integer fails.
    if (cell.empty()) {
        return std::nullopt;
    }
    const auto value = parse_int(cell);
    if (!value) {
        fail_at(line, std::string(kColumns[column]) + " is " + quoted(cell) + ", not a number");
    }
    return value;
}

void Reader::deliver(std::size_t count, std::size_t line) {
    if (count != kColumnCount) {
        fail_at(line,
                cells_text(count) + " where a recording row has " + std::to_string(kColumnCount));
    }
    RecordedRow row;
    row.line = line;
    const auto time = parse_time(cells_[kTime]);
    if (!time) {
        fail_at(line, "the time " + quoted(cells_[kTime]) +
                          " is not a time as a recording writes it, such as "
                          "2026-12-16T00:41:02.123Z");
    }
    // Equal times pass, since several rows may fall in the same millisecond; only a step back is
    // refused.
    if (last_time_ && *time < *last_time_) {
        fail_at(line, "the time " + quoted(cells_[kTime]) + " is earlier than the row before it (" +
                          utc_millis_text(*last_time_) + "): the rows are out of order");
    }
    last_time_ = time;
    row.time = *time;
    // The form of this cell is checked, but its value is not carried into the row.
    if (!is_seconds(cells_[kSeconds])) {
        fail_at(line, cells_[kSeconds].empty()
                          ? std::string("seconds is empty, where a recording always has a number")
                          : "seconds is " + quoted(cells_[kSeconds]) + ", not a number");
    }
    bool settings = false;
    for (std::size_t c = kFrequency; c <= kLastSetting; ++c) {
        // frequency_khz is passed over: it is not parsed and does not count as a setting.
        if (c != kFrequencyKhz) {
            // number() has to stand on the left of ||. The other way round, the first setting
            // found would short-circuit the rest, and a malformed cell after it would go
            // unnoticed.
            settings = number(c, line).has_value() || settings;
        }
    }
    row.potentiometer = number(kPotentiometer, line);
    row.phase = number(kPhase, line);
    row.current = number(kCurrent, line);
    row.tracking = number(kTracking, line);
    row.ac_current = number(kAcCurrent, line);
    // Only the presence of a status code is noted; its text is not parsed.
    row.has_status = !cells_[kStatusCode].empty();
    row.event = cells_[kEvent];

    const bool measured = row.potentiometer || row.phase || row.current || row.tracking ||
                          row.ac_current || row.has_status;
    // An event text decides the kind whatever else the row holds. Otherwise settings without a
    // measurement make a Settings row, and the rest are Loop: f alone gives Settings, f with
    // current gives Loop, and so does a row with neither.
    if (!row.event.empty()) {
        row.kind = RecordedRow::Kind::Event;
    } else if (settings && !measured) {
        row.kind = RecordedRow::Kind::Settings;
    } else {
        row.kind = RecordedRow::Kind::Loop;
    }
    on_row_(row);
    // Counted once the handler has returned, so a row it throws on is not included.
    ++summary_.rows;
}

void Reader::finish() {
    std::uint64_t now = 0;
    try {
        now = size_of(fd_);
    } catch (const std::system_error& e) {
        throw RecordingError("Cannot read " + name_ + ": " + e.code().message());
    }
    // read_ shows whether the bytes that were there at opening all arrived, now whether the file
    // has changed size since. Both are tested before the checks below, so a file still changing is
    // not reported as empty or cut short.
    if (read_ != size_ || now != size_) {
        fail(" changed while it was read (" + std::to_string(size_) + " bytes when opened, " +
             std::to_string(now) +
             " at the end): is it still being recorded? Open it again once the recording has "
             "stopped");
    }
    if (read_ == 0) {
        fail(" is empty: there is no recording in it");
    }
    // The last row ended with its line end, so nothing is incomplete.
    if (row_ == end_) {
        return;
    }
    // What is left has no line end.
    if (!header_seen_) {
        const std::string_view rest{buffer_.data() + row_, end_ - row_};
        // Text that matches the start of the expected header is a recording cut off early and gets
        // the message below. Other text goes through check_header first, which can name the column
        // that differs. A complete header without its line end is refused as well.
        if (!csv_line(header_row()).starts_with(rest) && scan_ != Scan::Quoted) {
            check_header(split(buffer_.data() + row_, buffer_.data() + end_, 1));
        }
        fail_at(1, "the header stops before its line end: not a recording");
    }
    if (scan_ == Scan::Quoted && newlines_in_row_ > 0) {
        // A crash cuts one row; a quote that swallowed line ends is a broken file.
        fail_at(line_, "a quote opened on this line is never closed: not CSV");
    }
    // Not an error: the rows before it have been delivered, and the cut row is neither delivered
    // nor counted, only its line number kept.
    summary_.incomplete_line = line_;
}

}  // namespace

RecordingSummary read_recording(const std::filesystem::path& file, const RowHandler& on_row,
                                const Progress& progress, const ReadOptions& options) {
    // Opening happens in the constructor, so a file that cannot be opened throws here. The
    // destructor closes the descriptor both on return and when run() throws.
    Reader reader(file, on_row, progress, options);
    return reader.run();
}

}  // namespace openframe::session
