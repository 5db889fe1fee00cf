/*
 * Runs SCPI lines from several clients against one board. receive() cuts a client's bytes into
 * lines and looks up their commands; run() then works through them, each client's in order, until
 * the clients have nothing left or wait for the board. The board's callbacks record the ticks,
 * loops, written settings and losses by which waits are judged, but they do not run commands, so
 * run() has to follow them as well as receive(). It also has to be called as time passes, since
 * timeouts are noticed there.
 */
#include "remote/instrument.h"

#include <algorithm>
#include <utility>

#include "engine/duration_text.h"
#include "engine/event_text.h"

namespace openframe::remote {

using namespace scpi_code;

namespace {

// A board whose last loop is older than this does not pass *TST?.
constexpr std::chrono::seconds kAnswerAge{2};

}  // namespace

// One client's view of the door while one of its commands runs.
class Instrument::Context final : public ScpiContext {
  public:
    Context(Instrument& instrument, Client& client, const Line& line)
        : instrument_(instrument), client_(client), line_(line) {}

    const engine::BoardState& board() const override { return instrument_.board_.board(); }
    const engine::Reading* loop() const override {
        return instrument_.last_loop_ ? &*instrument_.last_loop_ : nullptr;
    }
    engine::Outcome move(engine::Setting setting, std::int32_t value) override {
        const engine::Outcome outcome =
            instrument_.board_.move_setting(setting, value, client_.origin);
        // A move to where the setting already stands sends nothing; one that
        // is held for the write slot is waited for by *OPC? and the queries.
        if (outcome == engine::Outcome::Done && board().pending(setting)) {
            client_.unwritten[setting] = board().value(setting);
            client_.needs_loop = true;
        }
        return outcome;
    }
    engine::Outcome act(engine::Action action) override {
        const engine::Outcome outcome = instrument_.board_.send_action(action, client_.origin);
        if (outcome == engine::Outcome::Done) {
            // The action's own event has just been told.
            client_.needs_loop = true;
            client_.confirm_after_tick =
                std::max(client_.confirm_after_tick, instrument_.last_tick_);
        }
        return outcome;
    }
    std::string next_error() override {
        if (client_.errors.empty()) {
            return error_entry({});
        }
        ScpiError error = std::move(client_.errors.front());
        client_.errors.pop_front();
        return error_entry(error);
    }
    std::size_t error_count() const override { return client_.errors.size(); }
    void clear_errors() override { client_.errors.clear(); }
    std::string no_line() const override { return instrument_.no_line(); }
    std::optional<std::string> firmware() const override { return instrument_.firmware_; }
    ClientStatus& status() override { return client_.status; }
    std::uint16_t questionable() const override { return instrument_.questionable(); }
    std::uint16_t operation() const override { return instrument_.operation(); }
    bool message_waiting() const override { return !line_.answers.empty(); }
    bool board_answers() const override {
        return instrument_.board_.takes_commands() && board().all_known() &&
               instrument_.last_loop_ &&
               instrument_.clock_() - instrument_.last_loop_at_ < kAnswerAge;
    }
    void arm_operation_complete() override { client_.opc_armed = true; }

  private:
    Instrument& instrument_;
    Client& client_;
    const Line& line_;
};

Instrument::Instrument(engine::Board& board, std::function<std::string()> port_name, Clock clock,
                       std::chrono::milliseconds query_timeout)
    : board_(board),
      port_name_(std::move(port_name)),
      clock_(std::move(clock)),
      query_timeout_(query_timeout) {
    if (!clock_) {
        clock_ = [] { return std::chrono::steady_clock::now(); };
    }
    if (!port_name_) {
        port_name_ = [] { return std::string(); };
    }
    board_.subscribe(*this);
}

Instrument::~Instrument() {
    board_.unsubscribe(*this);
}

Instrument::ClientId Instrument::add_client(std::string peer, Send send) {
    const ClientId id = next_id_++;
    Client& client = clients_[id];
    client.origin = engine::remote_origin(peer);
    client.send = std::move(send);
    return id;
}

void Instrument::remove_client(ClientId id) {
    // Drops the client's waiting lines and errors, but moves already handed to the board are not
    // taken back. It must not be called from a client's Send: run() is going through clients_ at
    // that moment.
    clients_.erase(id);
}

bool Instrument::has_room(ClientId id) const {
    const auto found = clients_.find(id);
    return found != clients_.end() && !found->second.closing &&
           found->second.lines.size() < kMaxWaitingLines;
}

std::optional<std::string> Instrument::closing(ClientId id) const {
    const auto found = clients_.find(id);
    return found == clients_.end() ? std::nullopt : found->second.closing;
}

// Returns how many bytes were taken. When the queue of lines is full the rest is left to the
// caller, who can offer it again once run() has made room. Bytes of an unknown or closing client
// are all taken and dropped.
std::size_t Instrument::receive(ClientId id, std::string_view bytes) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) {
        return bytes.size();
    }
    Client& client = found->second;
    std::size_t taken = 0;
    while (taken < bytes.size() && has_room(id)) {
        const std::string_view rest = bytes.substr(taken);
        const std::size_t end = rest.find('\n');
        // Never more than one byte past the limit is kept: a CR that may be
        // the first half of the line's CR LF.
        client.partial.append(
            rest.substr(0, end).substr(0, kMaxLineBytes + 2 - client.partial.size()));
        // Given "*IDN?", CR, LF and "AB", the first round takes 7 bytes, drops the CR and passes
        // on "*IDN?"; the second takes "AB", finds no line end and leaves it in partial for the
        // next call.
        taken += end == std::string_view::npos ? rest.size() : end + 1;
        const bool ended = end != std::string_view::npos;
        if (client.partial.ends_with('\r') && ended) {
            client.partial.pop_back();
        }
        const bool may_end = !ended && client.partial.ends_with('\r');
        // What is kept is cut at kMaxLineBytes + 2, enough to tell a full line plus CR from that
        // same line followed by more. A partial that passes this test has at most kMaxLineBytes +
        // 1 bytes, so the subtraction above cannot wrap on the next call.
        if (client.partial.size() - (may_end ? 1 : 0) > kMaxLineBytes) {
            // Its queries cannot be counted to answer each, so the client
            // would read every later answer shifted: it is let go.
            client.closing = "a line longer than " + std::to_string(kMaxLineBytes) + " bytes";
            client.lines.clear();
            break;
        }
        if (!ended) {
            break;
        }
        take_line(client, client.partial);
        client.partial.clear();
    }
    return client.closing ? bytes.size() : taken;
}

void Instrument::take_line(Client& client, std::string_view text) {
    if (looks_like_http(text)) {
        client.closing =
            "its line looks like HTTP, a web page's request: nothing it sent reached the board";
        client.lines.clear();
        return;
    }
    Line line;
    line.arrived = clock_();
    std::vector<std::string> prefix;
    for (ParsedCommand& parsed : parse_line(text)) {
        Job job;
        if (parsed.error) {
            // A command that cannot be parsed still becomes a job: its error is then queued in its
            // turn, and if its text reads as a query it fills its place in the answer.
            job.error = std::move(parsed.error);
            job.command.text = parsed.text;
            job.command.query = header_is_query(parsed.text);
        } else {
            job.command = std::move(*parsed.command);
            const ScpiRow* row = find_row(job.command, prefix);
            if (row != nullptr) {
                job.form = job.command.query ? &row->query : &row->set;
            }
            if (job.form == nullptr || job.form->run == nullptr) {
                const bool other_form = job.form != nullptr;
                job.form = nullptr;
                job.error =
                    ScpiError{kUndefinedHeader,
                              job.command.text + (!other_form         ? ": no such command"
                                                  : job.command.query ? ": has no query form"
                                                                      : ": is a query only")};
            }
        }
        line.jobs.push_back(std::move(job));
    }
    if (!line.jobs.empty()) {
        client.lines.push_back(std::move(line));
    }
}

void Instrument::run() {
    // A loss fails the jobs that were waiting for the board, even if the line is back by now. This
    // comes before the loop below, which would otherwise run them on the new connection or queue a
    // second error for the same loss.
    if (lost_) {
        fail_waiting();
        lost_ = false;
    }
    // Commands of different clients are independent; a client's own run in
    // the order they came.
    bool ran = true;
    while (ran) {
        ran = false;
        for (auto& [id, client] : clients_) {
            ran = run_client(client) || ran;
        }
    }
    for (auto& [id, client] : clients_) {
        note_operation_complete(client);
    }
}

void Instrument::note_operation_complete(Client& client) {
    if (client.opc_armed && settled(client)) {
        client.opc_armed = false;
        client.status.event_status |= esr::kOperationComplete;
    }
}

// Works through the client's lines until they are used up or the job at the head has to wait; that
// job stays there and is tried again on the next run(). The result is false after a stop at a
// wait, even if jobs before it ran.
bool Instrument::run_client(Client& client) {
    bool ran = false;
    while (!client.closing && !client.lines.empty()) {
        // Before anything that follows reads the register.
        note_operation_complete(client);
        Line& line = client.lines.front();
        if (line.next == line.jobs.size()) {
            finish_line(client);
            ran = true;
            continue;
        }
        Job& job = line.jobs[line.next];
        ran = true;
        if (job.error) {
            complete(client, std::nullopt, std::move(job.error), true);
            continue;
        }
        // In "A 1;B 2;C 3;C?" with B failing, C 3 is skipped without an error of its own and C?
        // still answers.
        if (line.failed && !job.command.query) {
            // After an error nothing more of the line acts on the board;
            // its queries still answer, so that answers stay aligned.
            ++line.next;
            client.head_started = false;
            continue;
        }
        // The loop count is noted when the job first reaches the head, not when its line arrived.
        // With 7 loops counted then, a job that waits for the next loop is ready at 8.
        if (!client.head_started) {
            client.head_started = true;
            client.loops_at_start = loops_;
        }
        const Wait wait = job.form->wait;
        if (wait != Wait::Nothing && !board_.takes_commands()) {
            complete(client, std::nullopt, ScpiError{kDeviceSpecific, no_line()}, true);
            continue;
        }
        // Counted from the line's arrival, so all its jobs, and the time spent behind earlier
        // lines, share one timeout. A job that is ready still runs when late.
        const bool late = clock_() - line.arrived >= query_timeout_;
        if (!ready(client, wait)) {
            if (!late) {
                ran = false;
                break;
            }
            complete(client, std::nullopt, ScpiError{kDeviceSpecific, timeout_text()}, true);
            continue;
        }
        Context context(*this, client, line);
        ScpiReply reply = job.form->run(context, job.command);
        if (reply.wait_again) {
            // The handler asked for another turn: its reply is dropped and it is run again later
            // from the start. Moving the mark makes a job that waits for the next loop need a
            // newer one than it has just seen.
            client.loops_at_start = loops_;
            if (!late) {
                ran = false;
                break;
            }
            complete(client, std::nullopt, ScpiError{kDeviceSpecific, timeout_text()}, true);
            continue;
        }
        const bool failed = reply.error.has_value();
        complete(client, reply.answer, std::move(reply.error), failed);
    }
    return ran;
}

bool Instrument::settled(const Client& client) const {
    return client.unwritten.empty() && !client.needs_loop;
}

bool Instrument::ready(const Client& client, Wait wait) const {
    switch (wait) {
        case Wait::Nothing:
        case Wait::Line:
            return true;
        case Wait::Known:
            return board_.board().all_known();
        case Wait::Written:
            return board_.board().all_known() && client.unwritten.empty();
        case Wait::AnyLoop:
            return last_loop_.has_value();
        case Wait::NextLoop:
            return loops_ > client.loops_at_start;
        case Wait::Settled:
            return settled(client);
    }
    return false;
}

// Ends the job at the head. Clearing head_started makes the next job take its own loop mark.
// fail_waiting() passes failed without an error, since the client was already told of the loss.
void Instrument::complete(Client& client, const std::optional<std::string>& answer,
                          std::optional<ScpiError> error, bool failed) {
    Line& line = client.lines.front();
    const Job& job = line.jobs[line.next];
    if (job.command.query) {
        // A query that failed still answers its field, so a client never
        // waits for an answer that will not come; its error is queued.
        const bool text = job.form != nullptr && job.form->answers_text;
        line.answers.push_back(answer ? *answer : text ? std::string() : std::string(kNotANumber));
        line.has_query = true;
    }
    if (error) {
        push_error(client, std::move(*error));
    }
    line.failed = line.failed || failed;
    ++line.next;
    client.head_started = false;
}

void Instrument::finish_line(Client& client) {
    // The line leaves the queue before the send, so has_room() already counts the free place if
    // the callback asks. Answers "5" and "0.2" go out as "5;0.2" and a newline; a line without a
    // query sends nothing.
    Line line = std::move(client.lines.front());
    client.lines.pop_front();
    if (!line.has_query) {
        return;
    }
    std::string text;
    for (std::size_t i = 0; i < line.answers.size(); ++i) {
        text += (i == 0 ? "" : ";") + line.answers[i];
    }
    text += '\n';
    client.send(text);
}

void Instrument::push_error(Client& client, ScpiError error) {
    client.status.event_status |= event_bit_of(error.code);
    // When the queue is full its newest entry becomes the overflow notice and the new error is
    // dropped, so the oldest errors survive. The status bit was set above even then.
    if (client.errors.size() >= kErrorQueueSize) {
        client.errors.back() = {kQueueOverflow, "errors were lost"};
        return;
    }
    client.errors.push_back(std::move(error));
}

void Instrument::fail_waiting() {
    // Each client was told of the loss once, in its queue; what waited for
    // the board answers its failure without a second error.
    for (auto& [id, client] : clients_) {
        // Between runs head_started marks a job that stopped at a wait. It can be set with no
        // lines left, when receive() emptied the queue of a closing client. Jobs that had not
        // begun are left to run_client().
        if (!client.head_started || client.lines.empty()) {
            continue;
        }
        const Line& line = client.lines.front();
        if (line.next < line.jobs.size() && line.jobs[line.next].form != nullptr &&
            line.jobs[line.next].form->wait != Wait::Nothing) {
            complete(client, std::nullopt, std::nullopt, true);
        }
    }
}

void Instrument::lose_line(bool deliberate) {
    // Three separate notes: line_down_ stops a second report of the same loss, line_lost_ drives
    // the questionable bit and stays clear for a deliberate close, and lost_ makes the next run()
    // fail the waiting jobs.
    line_down_ = true;
    line_lost_ = !deliberate;
    lost_ = true;
    last_loop_.reset();
    const std::string port = port_name_();
    const std::string why = deliberate ? "port " + port + " was closed"
                                       : "the line to the board on " + port + " was lost";
    for (auto& [id, client] : clients_) {
        std::string detail = why;
        if (!client.unwritten.empty()) {
            detail += "; not written:";
            for (const auto& [setting, value] : client.unwritten) {
                detail += (detail.ends_with(':') ? " " : ", ") +
                          std::string(setting_header(setting)) + " " + std::to_string(value);
            }
        }
        push_error(client, {kDeviceSpecific, detail});
        // What was unwritten has been named in the error. Clearing both lets the client count as
        // settled, so a wait for completion does not hang on a connection that is gone.
        client.unwritten.clear();
        client.needs_loop = false;
    }
    update_conditions();
}

void Instrument::check_restart(const engine::Reading& first_pass) {
    // The comparison comes before last_known_ is brought up to date below, or no difference would
    // be left to find. A setting known as 500 that the first pass shows as 0 is reported as 0 (was
    // 500); one missing from the pass is not judged.
    if (compare_next_pass_ && last_known_) {
        std::string changes;
        for (const engine::Setting s : engine::kAllSettings) {
            const std::int32_t was = (*last_known_)[engine::index_of(s)];
            const std::int32_t is = first_pass.settings[engine::index_of(s)];
            if (first_pass.has(s) && is != was) {
                changes += (changes.empty() ? "" : ", ") + std::string(setting_header(s)) + " " +
                           std::to_string(is) + " (was " + std::to_string(was) + ")";
            }
        }
        if (!changes.empty()) {
            const std::string detail = "the board on " + port_name_() + " came back holding " +
                                       changes + "; set what the test needs again";
            for (auto& [id, client] : clients_) {
                push_error(client, {kConfigurationLost, detail});
            }
        }
    }
    compare_next_pass_ = false;
    if (!last_known_) {
        last_known_ = board_.board().values();
    }
    for (const engine::Setting s : engine::kAllSettings) {
        if (first_pass.has(s)) {
            (*last_known_)[engine::index_of(s)] = board_.board().on_board(s);
        }
    }
}

std::uint16_t Instrument::questionable() const {
    return questionable_;
}

std::uint16_t Instrument::operation() const {
    return operation_;
}

void Instrument::update_conditions() {
    std::uint16_t q = line_lost_ ? ques::kLineLost : 0;
    switch (board_.board().status().value_or('?')) {
        case '2':
            q |= ques::kBlocking;
            break;
        case '3':
            q |= ques::kOvervoltage;
            break;
        case '4':
            q |= ques::kOvercurrent;
            break;
        default:
            break;
    }
    const std::uint16_t o = board_.board().output_on() ? oper::kOutputOn : 0;
    // The events latch what rose since the conditions were last looked at.
    const auto q_rose = static_cast<std::uint16_t>(q & ~questionable_);
    // Rising bits must be worked out before the stored conditions are replaced. If kBlocking was
    // set and kBlocking with kLineLost is set now, q_rose holds kLineLost alone; kBlocking is
    // latched again only after it has been clear.
    const auto o_rose = static_cast<std::uint16_t>(o & ~operation_);
    for (auto& [id, client] : clients_) {
        client.status.questionable_event |= q_rose;
        client.status.operation_event |= o_rose;
    }
    questionable_ = q;
    operation_ = o;
}

std::string Instrument::no_line() const {
    const std::string port = port_name_();
    if (port.empty()) {
        return "no line to the board: no port is open";
    }
    return "no line to the board: port " + port + " is not open";
}

std::string Instrument::timeout_text() const {
    return "the board on " + port_name_() + " did not answer within " +
           engine::seconds_text(query_timeout_);
}

void Instrument::on_reading(const engine::Reading& reading) {
    last_tick_ = reading.tick;
    for (auto& [id, client] : clients_) {
        // A first pass on a command-line connection drops a move it finds
        // pending: it was never written, and nobody waits for it.
        std::erase_if(client.unwritten,
                      [this](const auto& entry) { return !board_.board().pending(entry.first); });
    }
    if (reading.pass == engine::Reading::Pass::First && reading.recognised.any()) {
        if (const auto& version = board_.board().version(); version) {
            firmware_ = printable_field(*version);
        }
        check_restart(reading);
    }
    update_conditions();
    // A loop in which nothing was recognised is not counted, so it neither releases a wait for a
    // loop nor refreshes the age that board_answers() checks.
    if (reading.pass != engine::Reading::Pass::Loop || reading.recognised.none()) {
        return;
    }
    last_loop_ = reading;
    last_loop_at_ = clock_();
    ++loops_;
    if (!reading.has(engine::Field::Status)) {
        return;
    }
    // A write confirmed at tick 10 is not settled by a loop at tick 11 but by one at tick 12,
    // provided that loop carries the status.
    for (auto& [id, client] : clients_) {
        // The status asked after a write or an action is answered two ticks
        // after it at the earliest: then the board has taken it in.
        if (client.needs_loop && client.unwritten.empty() &&
            reading.tick >= client.confirm_after_tick + 2) {
            client.needs_loop = false;
        }
    }
}

void Instrument::on_event(const engine::Event& event) {
    last_tick_ = event.tick;
    using Kind = engine::Event::Kind;
    switch (event.kind) {
        case Kind::SettingWritten:
            // The setting is struck from each client that waits for it, whatever value was
            // written. needs_loop stays set, so these clients still wait for a status read after
            // this tick.
            for (auto& [id, client] : clients_) {
                if (client.unwritten.erase(event.setting) > 0) {
                    client.confirm_after_tick = std::max(client.confirm_after_tick, event.tick);
                }
            }
            // Keeps the record that a restart is compared with up to date, so a value changed on
            // purpose is not reported as lost.
            if (last_known_) {
                (*last_known_)[engine::index_of(event.setting)] = event.value;
            }
            break;
        case Kind::Connected:
            // lost_ is left as it is, so jobs that waited across the gap still fail at the next
            // run(). The coming first pass is compared only if values were known before.
            last_loop_.reset();
            line_down_ = false;
            line_lost_ = false;
            compare_next_pass_ = last_known_.has_value();
            for (auto& [id, client] : clients_) {
                client.status.event_status |= esr::kPowerOn;
            }
            update_conditions();
            break;
        case Kind::Disconnected:
        case Kind::WriteFailed:
            // A failed write closes the line: one loss, told once.
            if (!line_down_) {
                lose_line(event.deliberate);
            }
            break;
        default:
            break;
    }
}

void Instrument::on_joined(const engine::Reading& known) {
    last_tick_ = known.tick;
    if (const auto& version = board_.board().version(); version) {
        firmware_ = printable_field(*version);
    }
    // While some values are unknown last_known_ is left alone, and a later first pass fills it
    // through check_restart().
    if (board_.board().all_known()) {
        last_known_ = std::array<std::int32_t, engine::kSettingCount>{};
        for (const engine::Setting s : engine::kAllSettings) {
            (*last_known_)[engine::index_of(s)] = board_.board().on_board(s);
        }
    }
    update_conditions();
}

}  // namespace openframe::remote
