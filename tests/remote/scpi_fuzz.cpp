// Any bytes at all, thrown at the SCPI instrument over the poll cycle: it
// must neither crash, nor hang, nor write the board anything but a valid
// frame. Built with -fsanitize=fuzzer (OPENFRAME_LIBFUZZER) it is a libFuzzer
// target; otherwise its own main runs a fixed number of generated inputs,
// so every test run fuzzes a little.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/poll_cycle.h"
#include "remote/instrument.h"
#include "tests/fakes/fake_link.h"

using namespace openframe;

namespace {

// A frame of eight bytes that starts with '#' and ends in a carriage return passes only if the two
// characters after the '#' are "04". Anything else must start with '%' or '@', so a '#' frame of
// another length fails. An empty frame fails too: reading index 0 of an empty const string yields
// a NUL, which is neither sign.
bool valid_frame(const std::string& frame) {
    if (frame.size() == 8 && frame[0] == '#' && frame.back() == '\r') {
        return frame.substr(1, 2) == "04";
    }
    return frame[0] == '%' || frame[0] == '@';
}

// Feeds one input to a fresh link, board, cycle and instrument, so no state passes from one input
// to the next and a failing input can be replayed alone.
void run_one(std::string_view input) {
    fakes::FakeLink link;
    fakes::FakeBoard board;
    // The lambda holds the board by reference, so whatever state it keeps lasts for the whole
    // input; the board must live as long as the link may call it.
    link.board = [&board](const std::string& frame) { return board(frame); };
    engine::PollCycle cycle(link, engine::OnRead::LearnOnly);
    // Time is simulated: it moves only where a tick adds 50 ms, so no input waits on the real
    // clock and timing is the same on each replay.
    auto now = std::chrono::steady_clock::time_point{};
    std::size_t answered = 0;
    {
        // The inner block ends the instrument's life before the sent frames are checked, so frames
        // written while it is being destroyed would be checked as well. The callbacks refer to
        // locals declared outside the block, which therefore outlive it.
        remote::Instrument instrument(
            cycle, [] { return std::string("fuzz"); }, [&now] { return now; });
        const auto a =
            instrument.add_client("a", [&](std::string_view t) { answered += t.size(); });
        const auto b =
            instrument.add_client("b", [&](std::string_view t) { answered += t.size(); });
        // The first byte picks how the input is cut, how many ticks pass
        // between pieces, and whether a client leaves halfway.
        const unsigned shape = input.empty() ? 0U : static_cast<unsigned char>(input.front());
        // The length runs from 1 to 61 and is never 0, which would keep the loop below from
        // advancing. A first byte of 0x61 (97) gives 1 + 36 = 37 bytes a piece, one tick after
        // each piece (97 >> 6) and, as bit 0x20 is set, a client that leaves.
        const std::size_t piece = 1 + shape % 61;
        int tick = 0;
        // Starts at 0, so the byte that picks the shape is also sent as input. Even pieces go to
        // client a and odd ones to b, so a command may be cut between the two.
        for (std::size_t i = 0; i < input.size(); i += piece) {
            // A client with a full queue takes the rest once its lines ran.
            std::string_view rest = input.substr(i, piece);
            // The limit of 200 attempts keeps a client that takes no more bytes from hanging the
            // run; what is left of the piece is then dropped.
            for (int wait = 0; !rest.empty() && wait < 200; ++wait) {
                // The count returned must not exceed what was offered, as removing more than the
                // view holds is undefined behaviour.
                rest.remove_prefix(instrument.receive((i / piece) % 2 == 0 ? a : b, rest));
                instrument.run();
                // Time passes only if bytes were left over. The order is the same at each tick
                // here: the link starts the tick, the clock moves, the cycle runs, and then the
                // instrument can act on what the cycle did.
                if (!rest.empty()) {
                    link.begin_tick(++tick);
                    now += std::chrono::milliseconds(50);
                    cycle.tick();
                    instrument.run();
                }
            }
            // The top two bits of the first byte give 0 to 3 ticks between pieces.
            for (unsigned t = 0; t < (shape >> 6); ++t) {
                link.begin_tick(++tick);
                now += std::chrono::milliseconds(50);
                cycle.tick();
                instrument.run();
            }
            // The test holds for each piece from the middle on, so b may be removed repeatedly,
            // and later odd pieces are still sent to it. The instrument has to cope with a client
            // that is already gone.
            if ((shape & 0x20U) != 0 && i >= input.size() / 2) {
                instrument.remove_client(b);
            }
        }
        // Another 80 ticks, 4 simulated seconds, let work still queued or waiting play out before
        // the frames are checked.
        for (int t = 0; t < 80; ++t) {
            link.begin_tick(++tick);
            now += std::chrono::milliseconds(50);
            cycle.tick();
            instrument.run();
        }
    }
    for (const auto& sent : link.sent) {
        if (!valid_frame(sent.frame)) {
            std::fprintf(stderr, "invalid frame written: %s\n", engine::escape(sent.frame).c_str());
            // Aborting is what makes libFuzzer report and keep the input; in the plain build it
            // ends the test run with a failure.
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run_one(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

#ifndef OPENFRAME_LIBFUZZER
// Inputs built from SCPI's own pieces and plain noise, the same on every run.
int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20000;
    // The 5000 letters are far longer than the 61 bytes of the longest piece, so a single word is
    // spread over at least 82 calls to receive.
    static const std::vector<std::string> kPieces{"*IDN?",
                                                  "*OPC?",
                                                  "*RST",
                                                  "*CLS",
                                                  "*WAI",
                                                  "POW",
                                                  "FREQ",
                                                  ":SOUR",
                                                  "SOUR:",
                                                  "PWM:DCYC",
                                                  "MEAS:CURR?",
                                                  "FETC:",
                                                  "AC?",
                                                  "SYST:ERR?",
                                                  "OUTP",
                                                  " ON",
                                                  " OFF",
                                                  " 70",
                                                  " 1e999",
                                                  " -5",
                                                  " 28 kHz",
                                                  " MAX",
                                                  " MIN",
                                                  "?",
                                                  ";",
                                                  ";;",
                                                  ":",
                                                  ",",
                                                  "\"",
                                                  "'",
                                                  "\n",
                                                  "\r\n",
                                                  " ",
                                                  "\t",
                                                  "PCT",
                                                  "%",
                                                  "\x00",
                                                  "\xff",
                                                  "STAT:DEV?",
                                                  "MEM:STOR",
                                                  "FREQ:IND 300",
                                                  std::string(5000, 'A'),
                                                  "*ESR?",
                                                  "*STB?",
                                                  "*ESE 36",
                                                  " DEF",
                                                  "STAT:QUES?",
                                                  "STAT:PRES",
                                                  " 1.0",
                                                  "OUTP1",
                                                  "SOUR1:",
                                                  " -0.5",
                                                  "SYST:ERR:ALL?",
                                                  "*OPC",
                                                  "POST / HTTP/1.1\r\n",
                                                  "Host: a\r\n"};
    // The standard fixes the numbers this generator gives for a seed. Plain remainders are used
    // below, not the library's distributions, whose results may differ between implementations.
    std::mt19937 random(20261218);
    for (int run = 0; run < runs; ++run) {
        // This byte becomes the shape in run_one, so cutting, ticks and leaving vary from run to
        // run; 0 to 39 parts follow it.
        std::string input(1, static_cast<char>(random()));
        const auto count = random() % 40;
        for (unsigned i = 0; i < count; ++i) {
            // About one part in four is a single random byte, which breaks up words that would
            // otherwise be well formed.
            if (random() % 4 == 0) {
                input += static_cast<char>(random());
            } else {
                input += kPieces[random() % kPieces.size()];
            }
        }
        run_one(input);
    }
    std::printf("%d inputs, none crashed, hung or wrote a bad frame\n", runs);
    return 0;
}
#endif
