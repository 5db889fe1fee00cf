#!/usr/bin/python3
"""What a test station pays per step, side by side in one run: `POW n;*OPC?`
and `POW n;OUTP ON;*OPC?` (the Start waits for the set before it)
through `openframe-cli serve` against one `openframe-cli set p=n` per step,
each on the simulated board's pty and through ser2net's raw port; FETCh's
latency; and ten clients asking MEAS:CURR? as fast as they can, with the
board's beat read from the frame log and serve's CPU from /proc.

Usage: bench/scpi_station.py [bin-dir] [steps]
"""
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/all/bin"
STEPS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
SIM = os.path.join(BIN, "openframe-boardsim")
CLI = os.path.join(BIN, "openframe-cli")
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise SystemExit(f"nothing listens on {port}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.lines = self.sock.makefile("rb")

    def ask(self, line):
        self.sock.sendall(line.encode() + b"\n")
        return self.lines.readline().decode().strip()

    def close(self):
        self.lines.close()
        self.sock.close()


def figures(samples_ms):
    samples = sorted(samples_ms)
    p99 = samples[min(len(samples) - 1, int(len(samples) * 0.99))]
    return (f"median {statistics.median(samples):7.1f} ms, mean {statistics.mean(samples):7.1f} ms, "
            f"p99 {p99:7.1f} ms, max {samples[-1]:7.1f} ms ({len(samples)} steps)")


def serve(port_name):
    listen = free_port()
    proc = subprocess.Popen([CLI, "--port", port_name, "serve", "--listen", f"127.0.0.1:{listen}",
                             "--max-clients", "10"], stderr=subprocess.DEVNULL)
    wait_listening(listen)
    return proc, listen


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=10)


def timed_steps(client, line):
    """Milliseconds per step of line, its power alternating 40 and 70."""
    times = []
    for i in range(STEPS):
        start = time.monotonic()
        answer = client.ask(line.format(40 + i % 2 * 30))
        times.append((time.monotonic() - start) * 1000)
        assert answer == "1", answer
    return times


def station_steps(port_name):
    proc, listen = serve(port_name)
    client = Client(listen)
    client.ask("*OPC?")  # the board read
    times = timed_steps(client, "POW {};*OPC?")
    started = timed_steps(client, "POW {};OUTP ON;*OPC?")
    fetch = []
    for _ in range(1000):
        start = time.monotonic()
        client.ask("FETC:CURR?")
        fetch.append((time.monotonic() - start) * 1000)
    client.close()
    stop(proc)
    return times, started, fetch


def cli_steps(port_name, steps):
    times = []
    for i in range(steps):
        start = time.monotonic()
        subprocess.run([CLI, "--port", port_name, "set", f"p={40 + i % 2 * 30}"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.monotonic() - start) * 1000)
    return times


def ten_clients(port_name, log, seconds=10):
    proc, listen = serve(port_name)
    first = Client(listen)
    first.ask("*OPC?")
    first.close()
    answered = [0] * 10
    stop_at = time.monotonic() + seconds
    begin_cpu = cpu_seconds(proc.pid)
    begin_log = os.path.getsize(log)

    def run(n):
        client = Client(listen)
        while time.monotonic() < stop_at:
            client.ask("MEAS:CURR?")
            answered[n] += 1
        client.close()

    threads = [threading.Thread(target=run, args=(n,)) for n in range(10)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    cpu = cpu_seconds(proc.pid) - begin_cpu
    stop(proc)
    with open(log) as f:
        f.seek(begin_log)
        stamps = [int(line.split(" ", 1)[0]) for line in f if "%04?" in line]
    beats = [b - a for a, b in zip(stamps, stamps[1:])]
    return answered, cpu / seconds * 100, beats


def main():
    work = tempfile.mkdtemp()
    log = os.path.join(work, "frames.log")
    sim = subprocess.Popen([SIM, "--status", "1", "--log", log], stdout=subprocess.PIPE, text=True)
    device = sim.stdout.readline().strip()
    raw = free_port()
    with open(os.path.join(work, "ser2net.yaml"), "w") as f:
        f.write(f"connection: &raw\n  accepter: tcp,127.0.0.1,{raw}\n"
                f"  connector: serialdev,{device},19200n81,local\n")
    ser2net = subprocess.Popen(["ser2net", "-n", "-u", "-c", os.path.join(work, "ser2net.yaml"),
                                "-P", os.path.join(work, "ser2net.pid")], stderr=subprocess.DEVNULL)
    wait_listening(raw)
    try:
        for label, name in (("pty", device), ("ser2net raw", f"socket://127.0.0.1:{raw}")):
            steps, started, fetch = station_steps(name)
            print(f"{label:12} serve  POW n;*OPC?     {figures(steps)}")
            print(f"{label:12} serve  POW n;OUTP ON;*OPC? {figures(started)}")
            print(f"{label:12} one openframe-cli set  {figures(cli_steps(name, max(3, STEPS // 4)))}")
            print(f"{label:12} serve  FETC:CURR?      {figures(fetch)}")
        answered, cpu, beats = ten_clients(device, log)
        print(f"ten clients, MEAS:CURR? for 10 s: {sum(answered)} answers "
              f"({min(answered)}..{max(answered)} a client), serve's CPU {cpu:.1f} % of a core")
        print(f"  the board's beat (%04? to %04?): median {statistics.median(beats)} ms, "
              f"min {min(beats)} ms, max {max(beats)} ms over {len(beats)} loops")
    finally:
        ser2net.terminate()
        ser2net.wait()
        sim.terminate()
        sim.wait()


if __name__ == "__main__":
    main()
