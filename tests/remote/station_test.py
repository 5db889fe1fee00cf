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
        self.assertEqual(inst.query("FOO?"), "")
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
        # Binary garbage, a line of a megabyte, each on its own socket.
        for junk in (bytes(range(256)) + b"\n", b"POW 70;" + b"A" * (1 << 20) + b"\n"):
            with socket.create_connection(("127.0.0.1", self.port)) as s:
                s.sendall(junk + b"SYST:ERR?\n")
                s.settimeout(10)
                # Garbage with a '?' in it is answered, empty, as a query.
                lines = s.makefile("rb")
                reply = lines.readline()
                while reply == b"\n":
                    reply = lines.readline()
                self.assertTrue(reply.startswith((b"-102,", b"-113,", b"-363,")), reply)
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
