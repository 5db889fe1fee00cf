/*
 * Builds the whole --help text as one string, which run() in main.cpp prints to standard output.
 * Long raw string literals are joined with three computed parts: the default query timeout of
 * serve, the SCPI command list and the connect time-out of the link. Those parts follow the code
 * they come from. Everything else, such as ranges, defaults, option names and exit statuses, is
 * typed by hand and has to be changed together with the code it describes.
 */
#include "cli/command_line.h"
#include "engine/duration_text.h"
#include "link/tcp_link.h"
#include "remote/instrument.h"
#include "remote/scpi_commands.h"

namespace openframe::cli {

// The figures the link and serve themselves give up at, so help and they
// agree.
using engine::seconds_text;

// Line breaks and leading spaces inside the raw literals are printed as they stand, so source
// indentation there would show up in the output, and the two-column layout is kept by hand. A
// literal ends at the first closing parenthesis followed by a double quote, so that pair cannot
// appear in the text. Brackets may span two literals: the one opened before "or the server not
// reached within" is closed by the first character of the literal after the connect time-out.
// Spaces around an inserted value belong to the literals beside it.
std::string help_text() {
    // The exit table repeats ExitCode: 0, 2 to 7 and 130 are its enumerators, while 1 comes from
    // main()'s handler for exceptions that are not a CliError. A new enumerator needs its line
    // here, because scripts rely on these numbers. Status 2 covers files as well as options, since
    // PresetFileError carries the same code as UsageError. The default of 1500 for --query-timeout
    // is typed in the option list, but the SCPI section takes it from
    // remote::kDefaultQueryTimeout, so a change of that constant leaves the option list behind
    // unless it is edited too.
    return R"(Usage: openframe-cli --port NAME COMMAND [OPERAND]... [OPTION]...
       openframe-cli ports | --help | --version
Talks to the generator board on serial port NAME (COM3, ttyUSB0, /dev/pts/4)
the way the panel does: one query every 50 ms at 19200 baud. A board behind a
network serial server such as ser2net is named socket://HOST:PORT (raw TCP;
the line settings are the server's) or rfc2217://HOST:PORT (telnet with COM
port control; the line is set to 19200 8N1). Neither carries a password or
encryption: reach them through an SSH tunnel.

Commands:
  info                 firmware version and the seven settings with their texts
  get LETTER...        the named settings (f p w m s d r)
  set LETTER=VALUE...  write settings, then read them back; every value is
                       checked against its slider range before the port opens:
                       f 0..255, p 0..100, w 1..100, m 0..100, s 0..255,
                       d 0..7, r 0..30
  start | stop | write switch the output on or off, or store the settings in
                       the board's flash
  monitor              one line per monitoring loop (potentiometer,
                       measurements, status) until stopped; a loop in which
                       the board recognisably answered nothing is left out
  scan --yes           find the resonance: tracking range 0, power at the cap,
                       output on, then each index from --from to --to written
                       at the write slot and measured one loop later (0.7 s an
                       index); afterwards frequency, power, tracking range and
                       output are put back as they were, also when the scan
                       is aborted or stopped by a signal. Prints one line per
                       index and the current peak, the phase crossing (phase
                       500) and the suggested index; never writes to flash
  preset save FILE     the version and the seven settings, read in a first
                       pass, saved with the time (UTC) to FILE as the panel's
                       File > Save settings does; sends queries only
  preset load FILE --yes
                       FILE's settings put on the board: the whole file is
                       checked before the port opens, then only the settings
                       that differ from the board's are written, at the write
                       slot, and read back; prints the settings it changed
                       (none when the board holds FILE's already); never
                       writes to flash
  serve                the board as a SCPI instrument on a TCP port (a raw
                       socket, VISA's TCPIP::HOST::PORT::SOCKET) for test
                       stations: many clients on one connection, each with
                       its own error queue, until SIGINT or SIGTERM. A lost
                       line is reopened; meanwhile commands fail with their
                       error. The commands are listed below
  ports                the serial ports on this machine

Options:
  --port NAME          the board's serial port, or socket://HOST:PORT or
                       rfc2217://HOST:PORT
  --trace FILE         every frame and read of the last 10 minutes, with its
                       time, tick and step, written to FILE (a new file) when
                       the command ends: attach it to a bug report
  --overwrite          preset save, --trace: replace FILE if it exists
  --json               info, get, set, scan, preset load: one JSON object
                       instead of text
  --count N            monitor: stop after N loops
  --duration SPAN      monitor: stop after SPAN (30s, 10m, 1h)
  --csv                monitor: CSV with a header, columns as a recorded session;
                       scan: one row per index (index, khz, phase, current,
                       tracking, ac_current)
  --from I, --to J     scan: the index range (default: 40 either side of the
                       board's frequency, within 0..255)
  --step K             scan: indices between two steps (default 1)
  --power P            scan: the power cap in percent, 1..50 (default 20)
  --yes                scan, preset load: confirms that the board may be
                       driven or written; without it they send nothing and
                       exit 2
  --jsonl              monitor: one JSON object per line
  --alarm LIMIT        monitor: end with exit 7 once LIMIT is crossed for
                       --alarm-loops loops in a row: phase<N, phase>N,
                       current>N, tracking>N (as shown), ac_current>N, or
                       no_answer>SECS; repeatable. Said on standard error
                       and as an "alarm ..." event row in --csv and --jsonl
  --alarm-loops K      monitor: loops in a row for an alarm (default 3)
  --stop-on-alarm      monitor: send Stop (@04stop) when an alarm trips
  --publish URL        monitor: also publish to an MQTT broker,
                       mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX:
                       each loop to PREFIX/reading (the --jsonl keys), the
                       state retained on PREFIX/state (offline as the last
                       will), events on PREFIX/event; subscribes to nothing.
                       A broker away or refusing never holds the polling:
                       readings are dropped and counted on standard error
  --ca FILE            monitor --publish mqtts://: the CA certificate to trust
                       (default: the system's)
  --mqtt-auth FILE     monitor --publish: user name on the first line, password
                       on the second; refused when group or others may read
                       it. Without it OPENFRAME_MQTT_USER and
                       OPENFRAME_MQTT_PASSWORD are used when set
  --listen ADDR:PORT   serve: where to listen (default 127.0.0.1:5025, the
                       LXI port); any but a loopback address lets whoever
                       reaches it drive the board, and a warning says so
  --allow RANGE        serve: only clients from RANGE (192.168.1.0/24,
                       10.0.0.7); repeatable
  --max-clients N      serve: clients at once, 1..64 (default 8)
  --query-timeout MS   serve: how long a line may wait for the board, from its
                       arrival, 100..60000 (default 1500, under VISA's 2 s)
  -h, --help           show this text
  --version            show the program's version

An option's value follows as the next word or after '=' (--count=5); a flag
given a value (--yes=no), or an option given twice (but --alarm), is a wrong
command line. Every FILE is checked before the port opens: a FIFO, a
directory, a device, a missing or unreadable file, or one to write that
exists (without --overwrite) ends the command with exit 2.

A test station applies a recipe with one command:
  openframe-cli --port /dev/ttyUSB0 preset load recipe.json --yes
or drives the board step by step over SCPI:
  openframe-cli --port /dev/ttyUSB0 serve &
  lxi scpi --address 127.0.0.1 --raw '*IDN?'

SCPI commands of serve (IEEE 488.2 and SCPI-99 conventions): lines end in
LF or CRLF; commands on a line are separated by ';', and their answers joined
with ';'; headers take their short (upper-case) or long form in any case;
[...] may be left out. A set takes one value, MIN or MAX; a setting's query
takes MIN or MAX to answer its limits. A value out of range is refused with
-222 and nothing is written; a set goes out at the write slot as a slider's
does, never before the board was read, and OUTP ON and MEM:STOR go out after
the client's earlier sets. After an error nothing later on its line acts on
the board; its queries still answer. A line may wait )" +
           seconds_text(remote::kDefaultQueryTimeout) + R"( (--query-timeout)
from its arrival for the board; a query that fails answers 9.91E37 (or an
empty text) and queues its error (-300 names the port). A line over 4096
bytes, or one that looks like a web browser's request, closes the client.
Beyond --max-clients a client is told "refused" and let go. Measured on the
simulated board: a step of POW n;*OPC? takes 350 ms (median, one monitoring
loop) where one openframe-cli set takes 1.35 s; FETC:CURR? answers in
0.05 ms; ten clients asking MEAS:CURR? at once leave the board's 350 ms beat
as it is, with serve at 1.4 % of a core.
)" + remote::command_list(79) +
           R"(

Data goes to standard output, messages to standard error.

Exit status:
  0    done; also monitor ended by SIGTERM (after its current line)
  1    an error nobody foresaw: a fault in the program; please report it
  2    the command line is wrong, or a FILE on it cannot be read or written
       (nothing was sent); preset: FILE cannot be used (load: nothing sent)
  3    the port cannot be opened (or the server not reached within )" +
           seconds_text(link::kConnectTimeout) + R"()
  4    the board does not answer, or its replies are not recognised in three
       first passes running; scan: also a status other than ON while
       scanning (after putting it back)
  5    after set or preset load, the board reports another value than the
       one written
  6    the link failed while in use (read or write error)
  7    monitor: an --alarm tripped (after Stop, with --stop-on-alarm)
  130  monitor ended by SIGINT (Ctrl-C), after its current line; scan
       stopped by SIGINT or SIGTERM, after putting the board back; either
       stopped while a network port was still opening (nothing sent)
  128+N  any other command ended by signal N, at once
)";
}

}  // namespace openframe::cli
