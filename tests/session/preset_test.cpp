/*
 * Checks that presets survive the way to JSON text and back, that text breaking a rule is refused
 * with an exact message, and that files are saved and loaded under the same rules. One sample
 * preset and its exact text serve as the reference in both directions. Small builders put a
 * fragment into preset text, so that a case need only spell out the part it is about. Refusals
 * arrive as PresetError, and the file tests also expect the path in the message. Each test that
 * touches the disk works in a temporary directory of its own.
 */
#include "session/preset.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/session/temp_dir.h"

#if defined(__unix__) || defined(__APPLE__)
#include "tests/support/special_files.h"
#endif

namespace {

namespace session = openframe::session;
using openframe::engine::Setting;
using openframe::session::testing::file_text;
using openframe::session::testing::TempDir;
using openframe::session::testing::write_text;
using session::Preset;
using session::PresetError;

// The settings stand in the order f, p, w, m, s, d, r and must agree with the text below. There
// are no limits, and that text has no "limits" key, so an empty list is not written at all.
const Preset kPreset{
    .version = "SR1.2", .saved = "2026-12-16T00:41:02Z", .settings = {128, 60, 50, 40, 7, 3, 10}};

// Compared byte for byte with what is written, including the two-space indent, the order of keys
// and the final newline. A change in the writer's layout has to be made here too.
const char* const kPresetText = R"({
  "version": "SR1.2",
  "saved": "2026-12-16T00:41:02Z",
  "settings": {
    "f": 128,
    "p": 60,
    "w": 50,
    "m": 40,
    "s": 7,
    "d": 3,
    "r": 10
  }
}
)";

// A preset whose settings object holds `settings` in place of the usual seven.
std::string with_settings(const std::string& settings) {
    // Leaves out "saved" and "limits", so good cases built on it also show that both may be
    // missing.
    return R"({"version": "SR1.2", "settings": {)" + settings + "}}";
}
// Lacks "r" on purpose: cases add their own r, good or bad, and the text used alone is the case of
// a missing setting.
const std::string kSix = R"("f": 128, "p": 60, "w": 50, "m": 40, "s": 7, "d": 3)";
// The text with each LF made CRLF.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return out;
}
// A whole preset with `limits` as its list of limits.
std::string with_limits(const std::string& limits) {
    return R"({"settings": {)" + kSix + R"(, "r": 10}, "limits": [)" + limits + "]}";
}

TEST(Preset, WritesTheSettingsInSettingOrder) {
    EXPECT_EQ(session::to_json(kPreset), kPresetText);
    // Going through the text and back guards against a writer and a reader that disagree on which
    // letter belongs to which setting.
    EXPECT_EQ(session::parse_preset(session::to_json(kPreset)).settings, kPreset.settings);

    Preset odd = kPreset;
    // The byte 0xFF cannot stand in JSON text, so it is written as the replacement character, EF
    // BF BD, and the original byte is lost. The literal is split because the 1 after it would
    // otherwise be read as another digit of the hex escape.
    odd.version =
        "S\xFF"
        "1.2";  // not UTF-8, as a board may answer
    odd.saved.clear();
    const Preset back = session::parse_preset(session::to_json(odd));
    EXPECT_EQ(back.version,
              "S\xEF\xBF\xBD"
              "1.2");
    EXPECT_EQ(back.saved, "");
    EXPECT_EQ(back.settings, kPreset.settings);

    // A version that was never read is written as null and comes back as no value, which keeps it
    // apart from an empty string. "saved" has no such state: a null there is refused in the bad
    // cases below.
    Preset unread = kPreset;
    unread.version.reset();
    EXPECT_NE(session::to_json(unread).find("\"version\": null"), std::string::npos);
    EXPECT_EQ(session::parse_preset(session::to_json(unread)).version, std::nullopt);
}

TEST(Preset, ReadsGoodFiles) {
    struct Case {
        const char* name;
        std::string text;
        Preset preset;
    };
    // Keys may come in any order, but the values land in setting order: r comes first in the
    // second row's text and last in its array. The rows also reach both ends of the ranges, where
    // w starts at 1 while the others start at 0. Minus zero counts as the whole number 0.
    const Case cases[] = {
        {"as saved", kPresetText, kPreset},
        {"only settings, any order",
         R"({"settings": {"r": 30, "d": 7, "s": 255, "m": 100, "w": 100, "p": 100, "f": 255}})",
         {.version = std::nullopt, .saved = "", .settings = {255, 100, 100, 100, 255, 7, 30}}},
        {"an unread version",
         R"({"version": null, "settings": {"r": 0, "d": 0, "s": 0, "m": 0, "w": 1, "p": 0, "f": 0}})",
         {.version = std::nullopt, .saved = "", .settings = {0, 0, 1, 0, 0, 0, 0}}},
        {"lowest values, blank around",
         "\n\t" + with_settings(R"("f": 0, "p": 0, "w": 1, "m": 0, "s": 0, "d": 0, "r": 0)") +
             " \r\n",
         {.version = "SR1.2", .saved = "", .settings = {0, 0, 1, 0, 0, 0, 0}}},
        {"a byte-order mark first, as editors on Windows save UTF-8",
         std::string("\xEF\xBB\xBF") + kPresetText, kPreset},
        {"an integer written with a minus zero",
         with_settings(kSix + R"(, "r": -0)"),
         {.version = "SR1.2", .saved = "", .settings = {128, 60, 50, 40, 7, 3, 0}}},
    };
    for (const Case& c : cases) {
        // Caught for each row, so one refused text is reported by name and the remaining rows
        // still run.
        try {
            const Preset p = session::parse_preset(c.text);
            EXPECT_EQ(p.version, c.preset.version) << c.name;
            EXPECT_EQ(p.saved, c.preset.saved) << c.name;
            EXPECT_EQ(p.settings, c.preset.settings) << c.name;
        } catch (const PresetError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// The panel's limits go with its settings; a preset without them loads all
// the same (the cases above have none).
TEST(Preset, CarriesThePanelsLimits) {
    Preset preset = kPreset;
    preset.limits = {{.limit = openframe::engine::parse_limit("current>650"), .on = true},
                     {.limit = openframe::engine::parse_limit("no_answer>5"), .on = false}};
    // The text "current>650" holds only name, sign and number, so the loop count and the stop flag
    // are set by hand. Both must then come back from JSON keys of their own for the lists to be
    // equal.
    preset.limits[0].limit.loops = 4;
    preset.limits[1].limit.stop_output = true;
    const std::string text = session::to_json(preset);
    EXPECT_NE(text.find(R"("limit": "current>650")"), std::string::npos) << text;
    EXPECT_EQ(session::parse_preset(text).limits, preset.limits);
    // Text without the key gives an empty list, not an error.
    EXPECT_TRUE(session::parse_preset(kPresetText).limits.empty());
}

// Several rows hold more than one fault and so fix which is reported first. Unknown and repeated
// keys, and a version of the wrong type, win over settings that are missing. A text with only "p":
// 60.5 complains of the missing f, since f comes before p in setting order.
TEST(Preset, NamesTheProblemWithABadFile) {
    struct Case {
        // A std::string, so that one case can hold NUL bytes. Its length of 18 is given because a
        // literal would end at the first NUL: the JSON takes 16 bytes, and the first NUL is
        // therefore byte 17, counted from 1.
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"",
         "Not valid JSON (byte 1): parse error at line 1, column 1: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {R"({"settings": {"f": 1,})",
         "Not valid JSON (byte 22): parse error at line 1, column 22: syntax error while "
         "parsing object key - unexpected '}'; expected string literal"},
        {"[1, 2]", "A preset must be a JSON object, not an array"},
        {"\"SR1.2\"", "A preset must be a JSON object, not \"SR1.2\""},
        {R"({"settings": {}, "colour": "red"})", "Unknown key \"colour\""},
        {R"({"version": "SR1.2"})", "Missing key \"settings\""},
        {R"({"version": 12, "settings": {}})", "\"version\" must be a string, not 12"},
        {R"({"saved": null, "settings": {}})", "\"saved\" must be a string, not null"},
        {R"({"settings": [128, 60]})", "\"settings\" must be an object, not an array"},
        {with_settings(kSix), "Missing setting \"r\""},
        {with_settings(kSix + R"(, "r": 10, "t": 1)"), "Unknown setting \"t\""},
        {with_settings(kSix + R"(, "r": 10, "F": 1)"), "Unknown setting \"F\""},
        {with_settings(R"("p": 60.5)"), "Missing setting \"f\""},
        {with_settings(kSix + R"(, "r": 10.5)"), "Setting r must be a whole number, not 10.5"},
        {with_settings(kSix + R"(, "r": 10.0)"), "Setting r must be a whole number, not 10.0"},
        {with_settings(kSix + R"(, "r": "10")"), "Setting r must be a whole number, not \"10\""},
        {with_settings(kSix + R"(, "r": true)"), "Setting r must be a whole number, not true"},
        {with_settings(kSix + R"(, "r": [10])"), "Setting r must be a whole number, not an array"},
        {with_settings(R"("f": 128, "p": 150, "w": 50, "m": 40, "s": 7, "d": 3, "r": 10)"),
         "p = 150 is outside 0..100"},
        {with_settings(R"("f": 128, "p": 60, "w": 0, "m": 40, "s": 7, "d": 3, "r": 10)"),
         "w = 0 is outside 1..100"},
        {with_settings(R"("f": -1, "p": 60, "w": 50, "m": 40, "s": 7, "d": 3, "r": 10)"),
         "f = -1 is outside 0..255"},
        {with_settings(kSix + R"(, "r": 31)"), "r = 31 is outside 0..30"},
        {with_settings(kSix + R"(, "r": 18446744073709551615)"),
         "r = 18446744073709551615 is outside 0..30"},
        {with_settings(kSix + R"(, "r": -9223372036854775808)"),
         "r = -9223372036854775808 is outside 0..30"},
        {with_settings(kSix + R"(, "r": 1e999)"), "Number overflow parsing '1e999'"},
        {R"({"saved": -1e999, "settings": {}})", "Number overflow parsing '-1e999'"},
        {R"({"settings": {}, "version": "SR1.2", "version": "SR9.9"})",
         "Key \"version\" given twice"},
        {R"({"settings": {"f": 1}, "settings": {"f": 2}})", "Key \"settings\" given twice"},
        {with_settings(kSix + R"(, "r": 10, "p": 61)"), "Setting \"p\" given twice"},
        {with_settings(kSix + R"(, "r": 10, "\u0064": 3)"), "Setting \"d\" given twice"},
        {R"({"version": {"a": 1, "a": 1}, "settings": {}})", "Key \"a\" given twice"},
        {with_limits(R"({"limit": "current=800", "on": true, "loops": 3, "stop": false})"),
         "Limit \"current=800\": a limit is a name, > or < and a number, as in current>650"},
        {with_limits(R"({"limit": "current>650", "on": "yes", "loops": 3, "stop": false})"),
         "Each limit needs \"on\": true or false"},
        {with_limits(R"({"limit": "current>650", "on": true, "loops": 0, "stop": false})"),
         "Each limit needs \"loops\" as a whole number in 1..1000"},
        {with_limits(R"({"limit": "current>650", "on": true, "loops": 3})"),
         "Each limit needs \"stop\": true or false"},
        {with_limits(R"({"limit": "current>650", "on": true, "loops": 3, "stop": false, "x": 1})"),
         "Unknown limit key \"x\""},
        {with_limits(R"({"limit": "current>650", "on": true, "loops": 3, "stop": false},
                        {"limit": "current>700", "on": false, "loops": 3, "stop": false})"),
         "Limit \"current>700\" given twice"},
        {with_limits(R"({"limit": "current>-2147483648", "on": true, "loops": 3, "stop": true})"),
         "Limit \"current>-2147483648\": current takes 0..700, the meter's range, not "
         "-2147483648"},
        {with_limits(R"({"limit": "phase<900", "on": true, "loops": 3, "stop": false},
                        {"limit": "phase>100", "on": true, "loops": 3, "stop": false})"),
         "Limits: Phase above 100 together with Phase below 900 leaves no value fine"},
        {std::string("{\"settings\": {}}\0\0", 18),
         "Holds a NUL byte at byte 17: not a text "
         "file, so not a preset"},
        {with_limits("").replace(with_limits("").find("[]"), 2, R"({"a": 1})"),
         "\"limits\" must be an array, not an object"},
    };
    // Among the limit rows, current>650 and current>700 count as the same limit, because name and
    // sign agree; the number and the on flag do not matter. Phase below 900 and phase above 100
    // are two different limits, but any phase trips at least one of them, so the pair is refused.
    for (const Case& c : cases) {
        try {
            // The result is dropped, as only the exception matters; coming back from the call at
            // all is the failure.
            session::parse_preset(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const PresetError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << "file: " << c.text;
        }
    }
}

// The first argument holds the values now set and the preset the wanted ones. Equal settings are
// left out, so a preset that matches gives an empty list.
TEST(Preset, ListsTheSettingsItWouldMove) {
    EXPECT_TRUE(session::changes(kPreset.settings, kPreset).empty());
    // Against 128, 60, 50, 40, 7, 3, 10 only the first, fourth and seventh values differ, and they
    // are listed in setting order.
    const auto moved = session::changes({0, 60, 50, 41, 7, 3, 9}, kPreset);
    // Must stop the test on a mismatch, as the loop below uses the same index for the three
    // expected entries.
    ASSERT_EQ(moved.size(), 3u);
    const struct {
        Setting setting;
        std::int32_t from;
        std::int32_t to;
    } expected[] = {
        {Setting::Freq, 0, 128}, {Setting::PwmRatio, 41, 40}, {Setting::TrackRange, 9, 10}};
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].setting, expected[i].setting) << i;
        EXPECT_EQ(moved[i].from, expected[i].from) << i;
        EXPECT_EQ(moved[i].to, expected[i].to) << i;
    }
}

TEST(PresetFile, SavesAndLoadsBack) {
    const TempDir dir;
    const auto file = dir / "cleaning.json";
    // The file exists beforehand, so saving has to replace old content and not merely create a
    // file.
    write_text(file, "an older preset");
    session::save_preset(file, kPreset);
    EXPECT_EQ(file_text(file), kPresetText);
    // New text goes to this name first and is then renamed over the target, so nothing may be left
    // under it after a good save.
    EXPECT_FALSE(std::filesystem::exists(dir / "cleaning.json.saving"));
    EXPECT_EQ(session::load_preset(file).settings, kPreset.settings);
    // Edited on Windows, where editors may end lines with CRLF.
    write_text(file, with_crlf(kPresetText));
    EXPECT_EQ(session::load_preset(file).settings, kPreset.settings);
}

TEST(PresetFile, NamesTheFileWhenItCannotBeUsed) {
    const TempDir dir;
    const auto bad = dir / "bad.json";
    // The text is sound JSON with r above its top value of 30, so the refusal comes from the range
    // check and must carry the path in front.
    write_text(bad, with_settings(kSix + R"(, "r": 99)"));
    const auto overflow = dir / "overflow.json";
    write_text(overflow, with_settings(kSix + R"(, "r": 1e999)"));
    const auto twice = dir / "twice.json";
    write_text(twice, with_settings(kSix + R"(, "r": 10, "r": 11)"));
    const auto large = dir / "large.json";
    // 100 KiB of blanks is not valid JSON either, so the expected message shows that the size is
    // checked before the text is parsed.
    write_text(large, std::string(100 * 1024, ' '));
    // The directory is never created, so the same path serves for a read and a write that both
    // fail.
    const auto missing = dir / "missing" / "p.json";
    const auto folder = dir / "folder.json";
    std::filesystem::create_directory(folder);

    struct Case {
        const char* name;
        std::string message;
        // A plain function pointer, so the lambdas below must not capture anything. The one that
        // saves can still use the sample preset, because that is a namespace constant.
        void (*call)(const std::filesystem::path&);
        std::filesystem::path file;
    };
    const auto load = [](const std::filesystem::path& f) { (void)session::load_preset(f); };
    const auto save = [](const std::filesystem::path& f) { session::save_preset(f, kPreset); };
    const Case cases[] = {
        {"out of range", bad.string() + ": r = 99 is outside 0..30", load, bad},
        {"too large", large.string() + " is too large to be a preset", load, large},
        {"no such file", "Cannot read " + missing.string() + ": No such file or directory", load,
         missing},
        {"a number no double holds", overflow.string() + ": Number overflow parsing '1e999'", load,
         overflow},
        {"a setting given twice", twice.string() + ": Setting \"r\" given twice", load, twice},
        {"a directory", folder.string() + " is a directory", load, folder},
        {"no such directory", "Cannot write " + missing.string() + ": No such file or directory",
         save, missing},
    };
    for (const Case& c : cases) {
        try {
            c.call(c.file);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const PresetError& e) {
            // The whole message is compared, path included; the part after the path for a missing
            // file is the system's own wording.
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

#if defined(__unix__) || defined(__APPLE__)
// Opening a FIFO normally waits until the other end is opened too, so loading and saving must
// refuse one without such a wait.
TEST(PresetFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const TempDir dir;
    for (const auto& special : openframe::test_support::make_special_files(dir.path())) {
        SCOPED_TRACE(special.what);
        // Must exist before the load, so that an open that does wait is ended and counted, not
        // left to hang the test.
        const openframe::test_support::FifoRescue rescue(special.path);
        // The same text is expected from loading and from saving.
        const std::string message = special.path.string() + special.refusal;
        try {
            (void)session::load_preset(special.path);
            ADD_FAILURE() << "loaded";
        } catch (const PresetError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        // Saving renames a new file over the old: only over those made here,
        // as a device replaced by mistake would be gone for good.
        if (special.path.parent_path() == dir.path()) {
            try {
                session::save_preset(special.path, kPreset);
                ADD_FAILURE() << "saved";
            } catch (const PresetError& e) {
                EXPECT_EQ(std::string(e.what()), message);
            }
            // A refused save must leave the special file in place, neither replaced by a regular
            // one nor with a half-way file beside it.
            EXPECT_FALSE(std::filesystem::is_regular_file(special.path));
            EXPECT_FALSE(std::filesystem::exists(special.path.string() + ".saving"));
        }
        EXPECT_FALSE(rescue.had_to()) << "the open waited for the other end";
    }
    // A file left where the new text goes first is of no account either.
    const auto target = dir / "p.json";
    // Here the target is free but the name used on the way to it is taken by a FIFO, and opening
    // that for writing would wait for a reader. The refusal must name this path, not the target.
    openframe::test_support::make_fifo(dir / "p.json.saving");
    const openframe::test_support::FifoRescue rescue(dir / "p.json.saving");
    try {
        session::save_preset(target, kPreset);
        ADD_FAILURE() << "saved";
    } catch (const PresetError& e) {
        EXPECT_EQ(std::string(e.what()),
                  (dir / "p.json.saving").string() + " is a FIFO (named pipe)");
    }
    // The save failed before the rename, so the target must not appear.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(rescue.had_to());
}
#endif

}  // namespace
