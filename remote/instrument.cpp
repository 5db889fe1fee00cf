#include "remote/instrument.h"

#include <algorithm>
#include <utility>

#include "engine/event_text.h"

namespace openframe::remote {

using namespace scpi_code;

// One client's view of the door while one of its commands runs.
class Instrument::Context final : public ScpiContext {
  public:
    Context(Instrument& instrument, Client& client) : instrument_(instrument), client_(client) {}

    const engine::BoardState& board() const override { return instrument_.board_.board(); }
    const engine::Reading* loop() const override {
        return instrument_.last_loop_ ? &*instrument_.last_loop_ : nullptr;
    }
    engine::Outcome move(engine::Setting setting, std::int32_t value) override {
        const engine::Outcome outcome =
            instrument_.board_.move_setting(setting, value, client_.origin);
        // A move to where the setting already stands sends nothing; one that
        // is held for the write slot is waited for by *OPC?.
        if (outcome == engine::Outcome::Done && board().pending(setting)) {
            client_.unwritten.insert(setting);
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

  private:
    Instrument& instrument_;
    Client& client_;
};

Instrument::Instrument(engine::Board& board, std::function<std::string()> port_name, Clock clock)
    : board_(board), port_name_(std::move(port_name)), clock_(std::move(clock)) {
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
    clients_.erase(id);
}

void Instrument::receive(ClientId id, std::string_view bytes) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) {
        return;
    }
    Client& client = found->second;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!client.dropping) {
            // Never more than one byte past the limit is kept.
            client.partial.append(piece.substr(0, kMaxLineBytes + 2 - client.partial.size()));
            if (client.partial.ends_with('\r') && end != std::string_view::npos) {
                client.partial.pop_back();
            }
            // A CR at the end may be the first half of its line's CR LF.
            const bool may_end = end == std::string_view::npos && client.partial.ends_with('\r');
            if (client.partial.size() - (may_end ? 1 : 0) > kMaxLineBytes) {
                push_error(client,
                           {kInputOverrun, "a line longer than " + std::to_string(kMaxLineBytes) +
                                               " bytes; the whole line is dropped"});
                client.partial.clear();
                client.dropping = true;
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        if (!client.dropping) {
            take_line(client, client.partial);
        }
        client.partial.clear();
        client.dropping = false;
        bytes.remove_prefix(end + 1);
    }
}

void Instrument::take_line(Client& client, std::string_view text) {
    if (client.lines.size() >= kMaxWaitingLines) {
        push_error(client, {kInputOverrun, "more than " + std::to_string(kMaxWaitingLines) +
                                               " lines waiting; this one is dropped"});
        return;
    }
    Line line;
    std::vector<std::string> prefix;
    for (ParsedCommand& parsed : parse_line(text)) {
        Job job;
        if (parsed.error) {
            job.error = std::move(parsed.error);
            // Meant as a query, it is answered (empty) like one.
            job.command.text = parsed.text;
            job.command.query = parsed.text.find('?') != std::string::npos;
        } else {
            job.command = std::move(*parsed.command);
            const ScpiRow* row = find_row(job.command, prefix);
            if (row != nullptr) {
                job.form = job.command.query ? &row->query : &row->set;
            }
            if (job.form == nullptr || job.form->run == nullptr) {
                const bool other_form = job.form != nullptr;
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
    if (lost_) {
        fail_waiting(*lost_);
        lost_.reset();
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
}

bool Instrument::run_client(Client& client) {
    bool ran = false;
    while (!client.lines.empty()) {
        Line& line = client.lines.front();
        if (line.next == line.jobs.size()) {
            finish_line(client);
            ran = true;
            continue;
        }
        Job& job = line.jobs[line.next];
        if (job.error) {
            // The commands around it still run: each stands alone between
            // its ';'s. One meant as a query answers an empty field, so the
            // client reads an answer and then the error.
            complete(client, std::nullopt, std::move(job.error));
            ran = true;
            continue;
        }
        const auto now = clock_();
        if (!client.started) {
            client.started = now;
            client.loops_at_start = loops_;
        }
        const Wait wait = job.form->wait;
        if (wait != Wait::Nothing && !board_.takes_commands()) {
            complete(client, std::nullopt, ScpiError{kDeviceSpecific, no_line()});
            ran = true;
            continue;
        }
        const auto timed_out = [&] { return now - *client.started >= kQueryTimeout; };
        const auto time_out = [&] {
            const std::string port = port_name_();
            complete(client, std::nullopt,
                     ScpiError{kDeviceSpecific, "the board on " + port + " did not answer within " +
                                                    std::to_string(kQueryTimeout.count()) + " s"});
        };
        if (!ready(client, wait)) {
            if (!timed_out()) {
                break;
            }
            time_out();
            ran = true;
            continue;
        }
        Context context(*this, client);
        ScpiReply reply = job.form->run(context, job.command);
        if (reply.wait_again) {
            client.loops_at_start = loops_;
            if (!timed_out()) {
                break;
            }
            time_out();
            ran = true;
            continue;
        }
        complete(client, reply.answer, std::move(reply.error));
        ran = true;
    }
    return ran;
}

bool Instrument::ready(const Client& client, Wait wait) const {
    switch (wait) {
        case Wait::Nothing:
        case Wait::Line:
            return true;
        case Wait::Known:
            return board_.board().all_known();
        case Wait::AnyLoop:
            return last_loop_.has_value();
        case Wait::NextLoop:
            return loops_ > client.loops_at_start;
        case Wait::Settled:
            return client.unwritten.empty() && !client.needs_loop;
    }
    return false;
}

void Instrument::complete(Client& client, const std::optional<std::string>& answer,
                          std::optional<ScpiError> error) {
    Line& line = client.lines.front();
    const Job& job = line.jobs[line.next];
    if (job.command.query) {
        // A query that failed answers an empty field, so a client never
        // waits for an answer that will not come; its error is queued.
        line.answers.push_back(answer.value_or(std::string()));
        line.has_query = true;
    }
    if (error) {
        push_error(client, std::move(*error));
    }
    ++line.next;
    client.started.reset();
}

void Instrument::finish_line(Client& client) {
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
    if (client.errors.size() >= kErrorQueueSize) {
        client.errors.back() = {kQueueOverflow, "errors were lost"};
        return;
    }
    client.errors.push_back(std::move(error));
}

void Instrument::fail_waiting(const std::string& why) {
    for (auto& [id, client] : clients_) {
        if (!client.started || client.lines.empty()) {
            continue;
        }
        const Line& line = client.lines.front();
        if (line.next < line.jobs.size() && line.jobs[line.next].form != nullptr &&
            line.jobs[line.next].form->wait != Wait::Nothing) {
            complete(client, std::nullopt, ScpiError{kDeviceSpecific, why});
        }
    }
}

std::string Instrument::no_line() const {
    const std::string port = port_name_();
    if (port.empty()) {
        return "no line to the board: no port is open";
    }
    return "no line to the board: port " + port + " is not open";
}

void Instrument::on_reading(const engine::Reading& reading) {
    last_tick_ = reading.tick;
    for (auto& [id, client] : clients_) {
        // A first pass on a command-line connection drops a move it finds
        // pending: it was never written, and nobody waits for it.
        std::erase_if(client.unwritten,
                      [this](engine::Setting s) { return !board_.board().pending(s); });
    }
    if (reading.pass != engine::Reading::Pass::Loop || reading.recognised.none()) {
        return;
    }
    last_loop_ = reading;
    ++loops_;
    if (!reading.has(engine::Field::Status)) {
        return;
    }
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
            for (auto& [id, client] : clients_) {
                if (client.unwritten.erase(event.setting) > 0) {
                    client.confirm_after_tick = std::max(client.confirm_after_tick, event.tick);
                }
            }
            break;
        case Kind::Connected:
            last_loop_.reset();
            break;
        case Kind::Disconnected:
        case Kind::WriteFailed: {
            const std::string port = port_name_();
            lost_ = event.deliberate ? "port " + port + " was closed"
                                     : "the line to the board on " + port + " was lost";
            last_loop_.reset();
            for (auto& [id, client] : clients_) {
                client.unwritten.clear();
                client.needs_loop = false;
            }
            break;
        }
        default:
            break;
    }
}

void Instrument::on_joined(const engine::Reading& known) {
    last_tick_ = known.tick;
}

}  // namespace openframe::remote
