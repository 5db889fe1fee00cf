/*
 * Turns a preset into JSON text and back, and loads and saves that text as a file. Loading runs
 * from load_preset through read_preset, which reads a bounded amount, to parse_preset and
 * parse_object, where keys are checked before values and a preset is returned only once everything
 * has passed. The inner functions say what is wrong and read_preset puts the file's name in front.
 * Saving builds the whole text first, writes it to a second file beside the target and renames
 * that over the target last, so a failed write leaves the old preset as it was.
 */
#include "session/preset.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <vector>

#include "session/regular_file.h"

namespace openframe::session {

namespace {

using nlohmann::json;

// Far above any preset; a file this large was picked by mistake.
constexpr std::size_t kMaxPresetBytes = 64 * 1024;

// Quotes and escapes the key for a message. The replace handler matters because dump otherwise
// throws on bytes that are not UTF-8.
std::string json_string(std::string_view key) {
    return json(key).dump(-1, ' ', false, json::error_handler_t::replace);
}

// What a value of the wrong type was, short enough for one message.
std::string described(const json& value) {
    if (value.is_array()) {
        return "an array";
    }
    if (value.is_object()) {
        return "an object";
    }
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    // The result never exceeds 40 bytes: a text of 50 is cut to 37 and gets three dots, while one
    // of exactly 40 stays whole.
    if (text.size() > 40) {
        text.resize(37);
        text += "...";
    }
    return text;
}

// nlohmann's text without its "[json.exception.parse_error.101] " tag.
std::string untagged(const json::exception& e) {
    std::string_view text = e.what();
    // Only the first "] " ends the tag, so brackets later in the message survive. A text without
    // one is returned whole.
    if (const auto end = text.find("] "); end != std::string_view::npos) {
        text.remove_prefix(end + 2);
    }
    return std::string(text);
}

std::string parse_message(const json::parse_error& e) {
    return "Not valid JSON (byte " + std::to_string(e.byte) + "): " + untagged(e);
}

// Any other complaint of the parser, such as a number beyond a double
// ("number overflow parsing '1e999'"), as a sentence of its own.
std::string other_json_message(const json::exception& e) {
    std::string text = untagged(e);
    // Shifts an ASCII lower-case first letter only, so "number" becomes "Number"; a digit, a quote
    // or an empty text is left alone.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

// The parser keeps the last of a key given twice without a word; a preset
// saying two things about one setting is refused instead. Called for every
// parse event, it remembers the keys of each object still open.
class DuplicateKeys {
  public:
    bool operator()(int depth, json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                // The outermost object starts at depth 0 and an object directly under one of its
                // keys at depth 1, by which time top_key_ holds that key. An object inside the
                // "limits" array starts at depth 2, so it is never taken for the settings.
                open_.push_back({.keys = {}, .settings = depth == 1 && top_key_ == "settings"});
                break;
            case json::parse_event_t::object_end:
                open_.pop_back();
                break;
            case json::parse_event_t::key:
                check(depth, parsed.get_ref<const std::string&>());
                break;
            default:
                break;
        }
        // True keeps the value; false would make the parser drop it from the result.
        return true;
    }

  private:
    struct Object {
        std::set<std::string, std::less<>> keys;
        bool settings = false;  // the "settings" object of the preset
    };

    void check(int depth, const std::string& key) {
        if (depth == 1) {
            top_key_ = key;
        }
        if (!open_.back().keys.insert(key).second) {
            throw PresetError((open_.back().settings ? "Setting " : "Key ") + json_string(key) +
                              " given twice");
        }
    }

    // One entry per open object, innermost last. Each has its own set, so every entry of "limits"
    // can have its own "on" without clashing with the one before.
    std::vector<Object> open_;
    std::string top_key_;
};

// Null stands for a value that was not known when the file was saved.
enum class Null : bool { Refused, Allowed };

// A missing key gives nullopt in either mode. A null does so only with Null::Allowed; with
// Null::Refused it falls through to the type check and is reported as not a string.
std::optional<std::string> optional_text(const json& top, const char* key, Null null) {
    const auto it = top.find(key);
    if (it == top.end() || (null == Null::Allowed && it->is_null())) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw PresetError(json_string(key) + " must be a string, not " + described(*it));
    }
    return it->get<std::string>();
}

std::int32_t setting_value(const json& settings, engine::Setting s) {
    const engine::SettingInfo& in = engine::info(s);
    const std::string letter(1, in.letter);
    const auto it = settings.find(letter);
    if (it == settings.end()) {
        throw PresetError("Missing setting " + json_string(letter));
    }
    // Goes by how the number is written: 5 passes, 5.0 is a floating-point value to the parser and
    // is refused.
    if (!it->is_number_integer()) {
        throw PresetError("Setting " + letter + " must be a whole number, not " + described(*it));
    }
    // Unsigned holds what does not fit a signed 64-bit number as well.
    const bool huge = it->is_number_unsigned() &&
                      it->get<std::uint64_t>() > static_cast<std::uint64_t>(in.maximum);
    // Read as signed, 18446744073709551615 would turn into -1, which could pass for a setting that
    // allows negative values. Anything unsigned above the maximum becomes maximum + 1 instead and
    // fails the range check, while the message still prints the number as the file has it.
    const std::int64_t v = huge ? in.maximum + 1 : it->get<std::int64_t>();
    const bool inside = v >= in.minimum && v <= in.maximum;
    if (!inside) {
        throw PresetError(letter + " = " + it->dump() + " is outside " +
                          std::to_string(in.minimum) + ".." + std::to_string(in.maximum));
    }
    return static_cast<std::int32_t>(v);
}

// Refuses a key outside the known list, so a misspelled one is reported instead of being ignored.
// The text in what follows "Unknown " in the message.
void check_keys(const json& object, std::initializer_list<std::string_view> known,
                const char* what) {
    for (const auto& [key, value] : object.items()) {
        bool found = false;
        for (const std::string_view k : known) {
            found = found || k == key;
        }
        if (!found) {
            throw PresetError(std::string("Unknown ") + what + " " + json_string(key));
        }
    }
}

std::string system_message(int error) {
    return std::generic_category().message(error);
}

// Drops the result of fclose, which is fine for reading and for giving up; save_preset closes its
// stream itself because it needs that result.
struct FileCloser {
    void operator()(std::FILE* f) const { (void)std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file, and without waiting on the open; failure ("Cannot
// read /tmp/p.json") begins the message when the open fails otherwise.
File open_file(const std::filesystem::path& file, OpenFor mode, const std::string& failure) {
    int fd = -1;
    try {
        fd = open_regular(file, mode);
    } catch (const NotRegularFile& e) {
        throw PresetError(e.what());
    } catch (const std::system_error& e) {
        throw PresetError(failure + ": " + e.code().message());
    }
    const char* stream_mode = mode == OpenFor::Reading ? "rb" : "wb";
#ifdef _WIN32
    File stream{_fdopen(fd, stream_mode)};
#else
    File stream{::fdopen(fd, stream_mode)};
#endif
    // Until fdopen succeeds the descriptor belongs to this function, so it is closed here on
    // failure; afterwards fclose closes it along with the stream. errno is copied first because
    // closing may change it.
    if (!stream) {
        const int error = errno;
        close_descriptor(fd);
        throw PresetError(failure + ": " + system_message(error));
    }
    return stream;
}

}  // namespace

std::string to_json(const Preset& preset) {
    // The ordered variant writes keys in the order they are added here, where plain json would
    // sort them by name.
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (const engine::Setting s : engine::kAllSettings) {
        settings[std::string(1, engine::info(s).letter)] = preset.settings[engine::index_of(s)];
    }
    nlohmann::ordered_json top = nlohmann::ordered_json::object();
    top["version"] = preset.version ? nlohmann::ordered_json(*preset.version) : nullptr;
    top["saved"] = preset.saved;
    top["settings"] = std::move(settings);
    // With no limits the key is left out altogether, which parse_object reads back as an empty
    // list.
    if (!preset.limits.empty()) {
        nlohmann::ordered_json limits = nlohmann::ordered_json::array();
        for (const PresetLimit& l : preset.limits) {
            // A braced list of pairs that each begin with a string becomes a JSON object. The four
            // keys must match those limits_of accepts, since it refuses unknown ones and requires
            // all four.
            limits.push_back({{"limit", engine::limit_text(l.limit)},
                              {"on", l.on},
                              {"loops", l.limit.loops},
                              {"stop", l.limit.stop_output}});
        }
        top["limits"] = std::move(limits);
    }
    // The board's version bytes are not always UTF-8; the file must be.
    return top.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

namespace {

// A missing key and a value of another type get the same message; 0 and 1 do not stand in for
// false and true.
bool flag(const json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_boolean()) {
        throw PresetError(std::string("Each limit needs \"") + key + "\": true or false");
    }
    return it->get<bool>();
}

std::vector<PresetLimit> limits_of(const json& limits) {
    if (!limits.is_array()) {
        throw PresetError("\"limits\" must be an array, not " + described(limits));
    }
    std::vector<PresetLimit> out;
    for (const json& entry : limits) {
        if (!entry.is_object()) {
            throw PresetError("Each limit must be an object, not " + described(entry));
        }
        check_keys(entry, {"limit", "on", "loops", "stop"}, "limit key");
        const auto text = entry.find("limit");
        if (text == entry.end() || !text->is_string()) {
            throw PresetError("Each limit needs \"limit\" as text, as in \"current>650\"");
        }
        PresetLimit limit;
        try {
            limit.limit = engine::parse_limit(text->get<std::string>());
        } catch (const engine::LimitError& e) {
            throw PresetError("Limit " + json_string(text->get<std::string>()) + ": " + e.what());
        }
        const auto loops = entry.find("loops");
        // The type is tested before get, which throws on a value that is not a number. An unsigned
        // number too large for 64 signed bits turns negative in the conversion and so fails the
        // lower bound.
        if (loops == entry.end() || !loops->is_number_integer() || loops->get<std::int64_t>() < 1 ||
            loops->get<std::int64_t>() > 1000) {
            throw PresetError("Each limit needs \"loops\" as a whole number in 1..1000");
        }
        limit.limit.loops = static_cast<int>(loops->get<std::int64_t>());
        limit.on = flag(entry, "on");
        limit.limit.stop_output = flag(entry, "stop");
        // Entries clash when both watched and bound are equal, whatever their "on", "loops" and
        // "stop" say, so a switched-off copy of an earlier limit is refused too.
        for (const PresetLimit& earlier : out) {
            if (earlier.limit.watched == limit.limit.watched &&
                earlier.limit.bound == limit.limit.bound) {
                throw PresetError("Limit " + json_string(engine::limit_text(limit.limit)) +
                                  " given twice");
            }
        }
        out.push_back(limit);
    }
    // Only the limits that are on have to be acceptable together; the others are still returned,
    // but take no part in this check.
    std::vector<engine::Limit> switched_on;
    for (const PresetLimit& limit : out) {
        if (limit.on) {
            switched_on.push_back(limit.limit);
        }
    }
    try {
        engine::check_together(switched_on);
    } catch (const engine::LimitError& e) {
        throw PresetError(std::string("Limits: ") + e.what());
    }
    return out;
}

Preset parse_object(std::string_view text) {
    const json top = json::parse(text.begin(), text.end(), DuplicateKeys{});
    if (!top.is_object()) {
        throw PresetError("A preset must be a JSON object, not " + described(top));
    }
    // Unknown keys come before missing ones, so a file with "setings" is told about that word
    // rather than about a missing "settings".
    check_keys(top, {"version", "saved", "settings", "limits"}, "key");
    Preset preset;
    preset.version = optional_text(top, "version", Null::Allowed);
    preset.saved = optional_text(top, "saved", Null::Refused).value_or("");
    const auto settings = top.find("settings");
    if (settings == top.end()) {
        throw PresetError("Missing key \"settings\"");
    }
    if (!settings->is_object()) {
        throw PresetError("\"settings\" must be an object, not " + described(*settings));
    }
    // These letters have to cover those of engine::kAllSettings. A setting whose letter is not
    // listed could never load: refused as unknown when present, as missing when absent.
    check_keys(*settings, {"f", "p", "w", "m", "s", "d", "r"}, "setting");
    for (const engine::Setting s : engine::kAllSettings) {
        preset.settings[engine::index_of(s)] = setting_value(*settings, s);
    }
    if (const auto limits = top.find("limits"); limits != top.end()) {
        preset.limits = limits_of(*limits);
    }
    return preset;
}

}  // namespace

Preset parse_preset(std::string_view text) {
    // Whatever the content makes the parser or the checks throw is the one
    // message about the file, never an exception the caller does not expect.
    // A NUL byte ends a text: the parser would only say the input ended.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        // Positions are counted from 1 in the message: a NUL right after an opening brace is at
        // index 1 and is reported as byte 2.
        throw PresetError("Holds a NUL byte at byte " + std::to_string(nul + 1) +
                          ": not a text file, so not a preset");
    }
    try {
        return parse_object(text);
    } catch (const PresetError&) {
        throw;
    } catch (const json::parse_error& e) {
        // parse_error derives from json::exception, so its handler must stand before the general
        // one or the byte position would be lost.
        throw PresetError(parse_message(e));
    } catch (const json::exception& e) {
        throw PresetError(other_json_message(e));
    } catch (const std::exception& e) {
        throw PresetError(std::string("Cannot be read as a preset: ") + e.what());
    }
}

// Lists the differing settings in the order of kAllSettings, and nothing when all are equal. The
// preset's limits, version and saved text are not compared.
std::vector<SettingChange> changes(const std::array<std::int32_t, engine::kSettingCount>& current,
                                   const Preset& preset) {
    std::vector<SettingChange> out;
    for (const engine::Setting s : engine::kAllSettings) {
        const std::size_t i = engine::index_of(s);
        if (current[i] != preset.settings[i]) {
            out.push_back(
                SettingChange{.setting = s, .from = current[i], .to = preset.settings[i]});
        }
    }
    return out;
}

namespace {

Preset read_preset(const std::filesystem::path& file) {
    const std::string name = display_name(file);
    const File in = open_file(file, OpenFor::Reading, "Cannot read " + name);
    // One byte more than is allowed, so that size can be judged from a single read: a file of
    // 65536 bytes gives n = 65536 and passes, a longer one fills all 65537 and is refused without
    // reading the rest.
    std::string text(kMaxPresetBytes + 1, '\0');
    const std::size_t n = std::fread(text.data(), 1, text.size(), in.get());
    // A short count from fread means either the end of the file or an error, and only ferror tells
    // them apart.
    if (std::ferror(in.get()) != 0) {
        throw PresetError("Cannot read " + name + ": " + system_message(errno));
    }
    if (n > kMaxPresetBytes) {
        throw PresetError(name + " is too large to be a preset");
    }
    text.resize(n);
    try {
        return parse_preset(text);
    } catch (const PresetError& e) {
        throw PresetError(name + ": " + e.what());
    }
}

}  // namespace

Preset load_preset(const std::filesystem::path& file) {
    // A window slot calls this: nothing but the one message may come out.
    try {
        // Also turns failures that are not about the content, such as running out of memory for
        // the buffer, into a PresetError.
        return read_preset(file);
    } catch (const PresetError&) {
        throw;
    } catch (const std::exception& e) {
        throw PresetError("Cannot read " + display_name(file) + ": " + e.what());
    }
}

void save_preset(const std::filesystem::path& file, const Preset& preset) {
    const std::string name = display_name(file);
    const std::string text = to_json(preset);
    // The file is replaced by a rename, never opened, so a look at what it
    // is now cannot block; the new text goes to a file of its own first.
    try {
        refuse_non_regular(file);
    } catch (const NotRegularFile& e) {
        throw PresetError(e.what());
    }
    // For p.json this is p.json.saving in the same directory, which keeps the rename within one
    // file system.
    std::filesystem::path unfinished = file;
    unfinished += ".saving";
    File out = open_file(unfinished, OpenFor::Replacing, "Cannot write " + name);
    errno = 0;
    // fwrite may only fill the stream's buffer, so the flush is what brings a full disk to light
    // while errno can still be kept for the message.
    const bool written = std::fwrite(text.data(), 1, text.size(), out.get()) == text.size() &&
                         std::fflush(out.get()) == 0;
    const int error = errno;
    // release gives up ownership first, or FileCloser would close the stream a second time. The
    // close runs even after a failed write, since Windows does not normally delete a file that is
    // still open.
    const bool closed = std::fclose(out.release()) == 0;
    std::error_code ignored;
    if (!written || !closed) {
        std::filesystem::remove(unfinished, ignored);
        throw PresetError("Cannot write " + name + ": " + system_message(written ? errno : error));
    }
    try {
        // Reached only when writing, flushing and closing all succeeded. If the rename fails, the
        // second file is removed.
        replace_by_rename(unfinished, file);
    } catch (const std::system_error& e) {
        std::filesystem::remove(unfinished, ignored);
        throw PresetError("Cannot write " + name + ": " + e.code().message());
    }
}

}  // namespace openframe::session
