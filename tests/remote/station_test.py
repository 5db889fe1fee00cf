#!/usr/bin/python3
"""A test station's view of `openframe-cli serve`: PyVISA (PyVISA-py backend)
and lxi-tools, clients nobody here wrote, against the simulated board.

Usage: station_test.py BOARDSIM CLI
"""
import ctypes
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import pyvisa

BOARDSIM, CLI = sys.argv[1], sys.argv[2]
CURRENT = 321  # the simulated board's current, held still


def die_with_parent():
    # A child outlives no test: it gets SIGKILL when this process dies.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(done, what, seconds=10.0):
    end = time.monotonic() + seconds
    while not done():
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


class Station(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.log = os.path.join(cls.dir.name, "frames.log")
        cls.sim = subprocess.Popen(
            [BOARDSIM, "--log", cls.log, "--firmware", "7.3",
             "--ramp", f"current={CURRENT}..{CURRENT}/10s"],
            stdout=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
        device = cls.sim.stdout.readline().strip()
        cls.port = free_port()
        cls.serve_err = open(os.path.join(cls.dir.name, "serve.err"), "w+")
        cls.serve = subprocess.Popen(
            [CLI, "--port", device, "serve", "--listen", f"127.0.0.1:{cls.port}"],
            stderr=cls.serve_err, preexec_fn=die_with_parent)
        def listening():
            with open(cls.serve_err.name) as f:
                return "serving SCPI" in f.read()
        wait_until(listening, "serve to listen")
        cls.rm = pyvisa.ResourceManager("@py")
        cls.resource = f"TCPIP::127.0.0.1::{cls.port}::SOCKET"

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()
        cls.serve.send_signal(signal.SIGTERM)
        code = cls.serve.wait(timeout=10)
        cls.sim.terminate()
        cls.sim.wait(timeout=10)
        cls.sim.stdout.close()
        cls.serve_err.close()
        cls.dir.cleanup()
        assert code == 0, f"serve ended with {code}"

    def open(self):
        inst = self.rm.open_resource(self.resource, read_termination="\n",
                                     write_termination="\n", timeout=5000)
        self.addCleanup(inst.close)
        return inst

    def frames(self):
        with open(self.log) as f:
            return [line.split(" ", 1)[1].strip() for line in f if " " in line]

    def written(self):
        return [f for f in self.frames() if f.startswith(("#", "@"))]

    def serve_log(self):
        with open(self.serve_err.name) as f:
            return f.read()

    def test_an_action_goes_out_after_the_sets_before_it(self):
        inst = self.open()
        self.assertEqual(inst.query("*OPC?"), "1")
        before = len(self.written())
        self.assertEqual(inst.query("POW 10;OUTP ON;*OPC?"), "1")
        self.assertEqual(inst.query("OUTP OFF;POW 60;*OPC?"), "1")
        self.assertEqual(self.written()[before:before + 2], [r"#04p010\r", r"@04start\r"])

    def test_an_error_stops_the_rest_of_its_line(self):
        inst = self.open()
        self.assertEqual(inst.query("*OPC?"), "1")
        before = self.written()
        # The queries after the error still answer, one field each.
        self.assertEqual(inst.query("POW 200;OUTP ON;FOO?;*OPC?"), "9.91E37;1")
        self.assertTrue(inst.query("SYST:ERR?").startswith("-222,"))
        self.assertTrue(inst.query("SYST:ERR?").startswith("-113,"))
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertEqual(self.written(), before)

    def test_lines_sent_at_once_are_all_answered_in_order(self):
        inst = self.open()
        count = 300
        inst.write_raw(b"".join(b"SYST:ERR:COUN?;*OPT?;FETC:CURR?\n" for _ in range(count)))
        for _ in range(count):
            self.assertEqual(inst.read(), f"0;0;{CURRENT}")

    def test_identity_carries_the_boards_firmware(self):
        fields = self.open().query("*IDN?").split(",")
        self.assertEqual(len(fields), 4)
        self.assertEqual(fields[3], "SR7.3")

    def test_a_set_is_written_and_opc_answers(self):
        inst = self.open()
        self.assertEqual(inst.query("POW 70;*OPC?"), "1")
        self.assertIn(r"#04p070\r", self.frames())
        inst.write("FREQ 28000")
        self.assertEqual(inst.query("FREQ?"), "27954")
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertIn(r"#04f171\r", self.frames())

    def test_out_of_range_and_undefined_write_nothing(self):
        inst = self.open()
        self.assertEqual(inst.query("*OPC?"), "1")
        before = self.written()
        inst.write("POW 101")
        self.assertTrue(inst.query("SYST:ERR?").startswith("-222,"))
        self.assertEqual(inst.query("FOO?"), "9.91E37")
        self.assertTrue(inst.query("SYST:ERR?").startswith("-113,"))
        self.assertEqual(inst.query("SYST:ERR?"), '0,"No error"')
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertEqual(self.written(), before)

    def test_measure_answers_the_simulators_current(self):
        self.assertEqual(int(self.open().query("MEAS:CURR?")), CURRENT)

    def test_a_session_killed_mid_query_leaves_the_other_answered(self):
        other = self.open()
        doomed = subprocess.Popen(
            [sys.executable, "-c",
             "import os, signal, pyvisa\n"
             f"i = pyvisa.ResourceManager('@py').open_resource('{self.resource}',"
             " write_termination='\\n')\n"
             "i.write('MEAS:CURR?')\n"
             "os.kill(os.getpid(), signal.SIGKILL)\n"],
            preexec_fn=die_with_parent)
        doomed.wait(timeout=20)
        self.assertEqual(int(other.query("MEAS:CURR?")), CURRENT)
        self.assertTrue(other.query("*IDN?").endswith("SR7.3"))

    def test_lxi_tools_reads_the_identity(self):
        out = subprocess.run(["lxi", "scpi", "--address", "127.0.0.1", "--port", str(self.port),
                              "--raw", "*IDN?"], capture_output=True, text=True, timeout=20)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.strip().endswith("SR7.3"), out.stdout)

    def test_bad_input_gets_its_error_and_never_reaches_the_board(self):
        inst = self.open()
        self.assertEqual(inst.query("*OPC?"), "1")
        before = self.written()
        # Binary garbage is answered with its error.
        with socket.create_connection(("127.0.0.1", self.port)) as s:
            s.sendall(bytes(range(256)) + b"\n" + b"SYST:ERR?\n")
            s.settimeout(10)
            self.assertTrue(s.makefile("rb").readline().startswith((b"-102,", b"-113,")))
        # A line of a megabyte cannot be answered query by query: the client
        # is let go, and nothing of it reaches the board.
        with socket.create_connection(("127.0.0.1", self.port)) as s:
            s.settimeout(10)
            try:
                s.sendall(b"POW 70;" + b"A" * (1 << 20) + b"\nSYST:ERR?\n")
                self.assertEqual(s.makefile("rb").readline(), b"")
            except (ConnectionResetError, BrokenPipeError):
                pass  # let go while it was still sending
        self.assertIn("a line longer than 4096 bytes", self.serve_log())
        # A client that says nothing, and eight more: the ninth is refused.
        silent = [socket.create_connection(("127.0.0.1", self.port)) for _ in range(7)]
        try:
            with socket.create_connection(("127.0.0.1", self.port)) as ninth:
                ninth.settimeout(10)
                self.assertTrue(ninth.makefile("rb").readline().startswith(b"refused: 8 clients"))
        finally:
            for s in silent:
                s.close()
        self.assertEqual(inst.query("*OPC?"), "1")
        self.assertEqual(self.written(), before)


class Troubled(unittest.TestCase):
    """A board that is silent, or restarted behind serve's back."""

    def start(self, *sim_args, link=None):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.sims = []
        self.link = link and os.path.join(work.name, "board")
        def start_sim():
            args = [BOARDSIM, *sim_args] + (["--link", self.link] if self.link else [])
            sim = subprocess.Popen(args, stdout=subprocess.PIPE, text=True,
                                   preexec_fn=die_with_parent)
            device = sim.stdout.readline().strip()
            self.sims.append(sim)
            return device
        self.start_sim = start_sim
        device = start_sim()
        port = free_port()
        self.err_path = os.path.join(work.name, "serve.err")
        with open(self.err_path, "w") as err:
            serve = subprocess.Popen(
                [CLI, "--port", self.link or device, "serve", "--listen", f"127.0.0.1:{port}"],
                stderr=err, preexec_fn=die_with_parent)
        def stop():
            serve.send_signal(signal.SIGTERM)
            serve.wait(timeout=10)
            for sim in self.sims:
                sim.terminate()
                sim.wait(timeout=10)
                sim.stdout.close()
        self.addCleanup(stop)
        wait_until(lambda: "serving SCPI" in self.log(), "serve to listen")
        rm = pyvisa.ResourceManager("@py")
        self.addCleanup(rm.close)
        def open_resource():
            # PyVISA's own default timeout, 2 s: serve must answer within it.
            inst = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n",
                                    write_termination="\n")
            self.addCleanup(inst.close)
            return inst
        return open_resource

    def log(self):
        with open(self.err_path) as f:
            return f.read()

    def test_a_silent_board_fails_a_whole_line_within_visas_timeout(self):
        inst = self.start("--fault", "silent")()
        self.assertEqual(inst.timeout, 2000)
        self.assertEqual(inst.query("*IDN?"), "OpenFrame,Generator board,0,0")
        started = time.monotonic()
        self.assertEqual(inst.query("MEAS:CURR?;MEAS:PHAS?;MEAS:TRAC?"),
                         "9.91E37;9.91E37;9.91E37")
        self.assertLess(time.monotonic() - started, 2.0)
        self.assertIn("did not answer within 1.5 s", inst.query("SYST:ERR?"))

    def test_a_restarted_board_and_its_lost_line_reach_every_client(self):
        open_resource = self.start("--firmware", "7.3", link=True)
        station, idle = open_resource(), open_resource()
        # Once the board is read, so that what follows is the loss's own.
        wait_until(lambda: station.query("*TST?") == "0", "the board to be read")
        station.query("*ESR?")
        idle.query("*ESR?")
        self.assertEqual(station.query("FREQ:IND 171;POW 20;*OPC?;*ESR?"), "1;0")
        first = self.sims[0]
        first.kill()
        first.wait(timeout=10)
        wait_until(lambda: "line lost" in self.log(), "serve to lose the line")
        self.start_sim()
        wait_until(lambda: "is back" in self.log(), "serve to reopen the line", 30)
        wait_until(lambda: station.query("*TST?") == "0", "the board to be read again", 30)
        # PON and DDE: the line came back, and errors wait.
        self.assertEqual(int(station.query("*ESR?")) & 0x88, 0x88)
        errors = station.query("SYST:ERR:ALL?")
        self.assertIn("-300,", errors)
        self.assertIn('-315,"Configuration memory lost;', errors)
        self.assertIn("FREQ:IND 128 (was 171), POW 60 (was 20)", errors)
        self.assertIn(f"the line to the board on {self.link} was lost", idle.query("SYST:ERR?"))


class Exposed(unittest.TestCase):
    """serve on every interface: it warns, and lets in only --allow ranges."""

    def test_a_client_outside_the_allowed_ranges_is_let_go_unanswered(self):
        with tempfile.TemporaryDirectory() as work:
            sim = subprocess.Popen([BOARDSIM], stdout=subprocess.PIPE, text=True,
                                   preexec_fn=die_with_parent)
            port = free_port()
            err_path = os.path.join(work, "serve.err")
            with open(err_path, "w") as err:
                serve = subprocess.Popen(
                    [CLI, "--port", sim.stdout.readline().strip(), "serve",
                     "--listen", f"0.0.0.0:{port}", "--allow", "10.0.0.0/8"],
                    stderr=err, preexec_fn=die_with_parent)
            try:
                def text():
                    with open(err_path) as f:
                        return f.read()
                wait_until(lambda: "serving SCPI" in text(), "serve to listen")
                self.assertIn("anyone who can reach this port can drive the board", text())
                # Beyond the loopback the port is published for stations to
                # find, or serve says once why not (no avahi daemon in CI).
                wait_until(lambda: "discovery: " in text(), "discovery to say what it did")
                with socket.create_connection(("127.0.0.1", port)) as s:
                    s.sendall(b"*IDN?\n")
                    s.settimeout(10)
                    try:
                        answer = s.recv(100)
                    except ConnectionResetError:
                        answer = b""  # let go at once, before reading
                    self.assertEqual(answer, b"")
                wait_until(lambda: "not in the allowed addresses" in text(), "the refusal")
            finally:
                serve.send_signal(signal.SIGINT)
                self.assertEqual(serve.wait(timeout=10), 130)
                sim.terminate()
                sim.wait(timeout=10)
                sim.stdout.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
