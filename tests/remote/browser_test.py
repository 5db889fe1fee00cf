#!/usr/bin/python3
"""A web page in a real browser (Debian's Chromium, headless) posts SCPI to
`openframe-cli serve`, as any page a station's operator visits could: the
request is let go as HTTP and nothing of it reaches the simulated board.

Usage: browser_test.py BOARDSIM CLI
Skipped without chromium, unless the environment variable CI is set.
"""
import ctypes
import http.server
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from urllib.parse import unquote

BOARDSIM, CLI = sys.argv[1], sys.argv[2]
CHROMIUM = shutil.which("chromium")
LIMIT = 60.0  # seconds; a loaded machine starts a browser slowly
POLL = r"%04?\r"  # asked once in every monitoring loop
# Loaded before any thread starts: a child forked beside the page server's
# thread then only calls it before its exec.
LIBC = ctypes.CDLL("libc.so.6", use_errno=True)


def die_with_parent():
    # A child outlives no test: it gets SIGKILL when this process dies.
    LIBC.prctl(1, signal.SIGKILL)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(done, what, why=lambda: ""):
    end = time.monotonic() + LIMIT
    while not done():
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what + "\n" + why())
        time.sleep(0.05)


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def leftovers(group, home):
    # Chromium's own processes, and its crash handler, which leaves the group
    # for a session of its own but names the browser's home. Zombies are left
    # out: they hold nothing, and their reaper is not ours to hurry.
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            stat = read(f"/proc/{pid}/stat")
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                named = home.encode() in f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] != "Z" and (int(fields[2]) == group or named):
            found.append(int(pid))
    return found


def page(scpi_port):
    # A hostile page needs no answer: no-cors sends a "simple" POST without
    # a preflight and only hides the reply from the script.
    return f"""<!doctype html>
<title>a page</title>
<script>
const report = (what) => fetch("/report?" + encodeURIComponent(what));
fetch("http://127.0.0.1:{scpi_port}/",
      {{method: "POST", mode: "no-cors", body: "POW 100\\nOUTP ON\\n"}})
    .then(() => report("answered"), (e) => report("failed: " + e));
report("sent");
</script>
""".encode()


class Browser(unittest.TestCase):
    def setUp(self):
        if CHROMIUM is None:
            if "CI" in os.environ:
                self.fail("chromium is not installed (tools/deps.sh installs it)")
            self.skipTest("chromium is not installed")
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.log = os.path.join(self.work, "frames.log")

        sim = subprocess.Popen([BOARDSIM, "--log", self.log], stdout=subprocess.PIPE,
                               text=True, preexec_fn=die_with_parent)
        self.addCleanup(self.stop, sim)
        self.addCleanup(sim.stdout.close)
        device = sim.stdout.readline().strip()

        self.scpi_port = free_port()
        self.serve_err = os.path.join(self.work, "serve.err")
        with open(self.serve_err, "w") as err:
            self.serve = subprocess.Popen(
                [CLI, "--port", device, "serve", "--listen", f"127.0.0.1:{self.scpi_port}"],
                stderr=err, preexec_fn=die_with_parent)
        self.addCleanup(self.stop, self.serve)
        wait_until(lambda: "serving SCPI" in read(self.serve_err), "serve to listen",
                   lambda: read(self.serve_err))

        self.reports = []
        body = page(self.scpi_port)
        reports = self.reports

        class Pages(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/report?"):
                    reports.append(unquote(self.path.split("?", 1)[1]))
                    self.send_response(204)
                    self.end_headers()
                elif self.path == "/":
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                else:
                    self.send_error(404)

            def log_message(self, *args):
                pass

        # From 127.0.0.1, as the SCPI port is: no private-network rule of the
        # browser's stands between them, as none would for a page on the
        # station itself.
        pages = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
        self.page_url = f"http://127.0.0.1:{pages.server_address[1]}/"
        thread = threading.Thread(target=pages.serve_forever, daemon=True)
        thread.start()
        self.addCleanup(thread.join)
        self.addCleanup(pages.server_close)
        self.addCleanup(pages.shutdown)

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
        process.wait(timeout=LIMIT)

    def start_chromium(self):
        self.home = home = os.path.join(self.work, "browser")
        for d in ("config", "cache", "tmp"):
            os.makedirs(os.path.join(home, d))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), TMPDIR=os.path.join(home, "tmp"))
        self.chromium_log = os.path.join(self.work, "chromium.log")
        with open(self.chromium_log, "w") as out:
            # Its own process group: its zygotes, renderers and services are
            # killed with it.
            chromium = subprocess.Popen(
                [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
                 f"--user-data-dir={os.path.join(home, 'profile')}",
                 "--no-first-run", "--no-default-browser-check", "--disable-default-apps",
                 "--disable-extensions", "--disable-sync", "--disable-component-update",
                 "--disable-background-networking", "--no-pings", "--mute-audio",
                 "--password-store=basic", "--disable-crash-reporter",
                 f"--crash-dumps-dir={os.path.join(home, 'crashes')}",
                 self.page_url],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, env=env,
                start_new_session=True, preexec_fn=die_with_parent)
        self.addCleanup(self.kill_group, chromium)

    def kill_group(self, chromium):
        for pid in [-chromium.pid] + leftovers(chromium.pid, self.home):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        chromium.wait(timeout=LIMIT)
        wait_until(lambda: not leftovers(chromium.pid, self.home), "chromium's processes to end",
                   lambda: f"left: {leftovers(chromium.pid, self.home)}")

    def frames(self):
        # A line still being written has no space yet, or no end.
        with open(self.log) as f:
            return [line.split(" ", 1)[1].strip() for line in f
                    if " " in line and line.endswith("\n")]

    def written(self):
        return [f for f in self.frames() if f.startswith(("#", "@"))]

    def story(self):
        return (f"the page reported: {self.reports}\n"
                f"frames written to the board: {' '.join(self.written()) or 'none'}\n"
                f"serve's standard error:\n{read(self.serve_err)}"
                f"chromium's output, last lines but its D-Bus complaints:\n"
                + "\n".join([line for line in read(self.chromium_log).splitlines()
                              if "dbus" not in line][-10:]))

    def test_a_pages_post_is_let_go_before_it_reaches_the_board(self):
        self.start_chromium()
        wait_until(lambda: "sent" in self.reports, "the page to send its POST", self.story)
        # Whichever comes first; a write that comes first fails below at once.
        wait_until(lambda: "looks like HTTP" in read(self.serve_err) or self.written(),
                   "serve to let the browser go", self.story)
        # Anything that got through is written in the loop's write slot: two
        # whole loops later it would be in the log.
        polls = self.frames().count(POLL)
        wait_until(lambda: self.frames().count(POLL) >= polls + 2,
                   "two more monitoring loops", self.story)

        if self.written():
            self.fail("a web page's POST drove the board\n" + self.story())
        self.assertIn("looks like HTTP", read(self.serve_err), self.story())

        self.assertIsNone(self.serve.poll(), "serve ended\n" + self.story())
        with socket.create_connection(("127.0.0.1", self.scpi_port), timeout=LIMIT) as s:
            s.sendall(b"*IDN?\n")
            answer = s.makefile("rb").readline()
        self.assertTrue(answer.endswith(b",SR1.2\n"), answer)  # the simulator's firmware
        self.serve.terminate()
        self.assertEqual(self.serve.wait(timeout=LIMIT), 0, read(self.serve_err))


if __name__ == "__main__":
    result = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False).result
    # ctest shows a run without a browser as skipped (SKIP_RETURN_CODE).
    sys.exit(1 if not result.wasSuccessful() else 77 if result.skipped else 0)
