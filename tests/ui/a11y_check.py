"""The panel as a screen reader meets it, through AT-SPI: names and roles of
every focusable control, Tab's path, the status label's change raised as an
event, and readouts announced at most once a second.

Run by a11y_test.sh, which starts the D-Bus session, the accessibility bus,
a virtual X server, the simulated board and the panel."""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


def pump(seconds):
    """Runs the main loop that delivers AT-SPI events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_until(seconds, check):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = check()
        if found:
            return found
        pump(0.1)
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def panel_frame():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "openframe-panel":
            for frame in app:
                if frame is not None and frame.name == "Open frame control panel":
                    return frame
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


frame = wait_until(20, panel_frame)
if frame is None:
    print("FAIL: the panel never showed up on the accessibility bus", file=sys.stderr)
    sys.exit(1)

# Every control that takes the focus has a name and the role its kind has.
roles = {
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_COMBO_BOX,
}
focusable = 0
for node in descendants(frame):
    states = node.getState()
    if not states.contains(pyatspi.STATE_FOCUSABLE) or not states.contains(pyatspi.STATE_SHOWING):
        continue
    if node.getRole() == pyatspi.ROLE_LIST_ITEM:
        continue  # the port list's entries
    focusable += 1
    if not node.name:
        fail(f"a focusable {node.getRoleName()} has no name")
    if node.getRole() not in roles:
        fail(f"{node.name!r} is a {node.getRoleName()}")
if focusable < 27:
    fail(f"only {focusable} focusable controls")

events = []


def record(event):
    # For a focus change, whether the focus came (1) or went (0).
    events.append((time.monotonic(), event.type, event.source, event.detail1))


for kind in (
    "object:state-changed:focused",
    "object:property-change:accessible-name",
    "object:property-change:accessible-value",
    "object:text-changed",
):
    pyatspi.Registry.registerEventListener(record, kind)

# Connect from the keyboard: the port box has the focus, Tab, Space.
subprocess.run(["xdotool", "windowfocus", "--sync", sys.argv[1]], check=True)
keys("Tab", "space")


def status_label_says(text):
    for _, kind, source, data in events:
        if kind == "object:property-change:accessible-name" and source.getRole() == pyatspi.ROLE_LABEL:
            if source.name == text:
                return source
    return None


# The first pass is done once the status has been read.
if not wait_until(20, lambda: status_label_says("Status - OFF")):
    fail("no name change on the status label to 'Status - OFF' after Connect")

# Tab's path from Connect round to it again.
first = len(events)
keys(*(["Tab"] * 28))


def focus_path():
    return [
        f"{source.getRoleName()}:{source.name}"
        for _, kind, source, gained in events[first:]
        if kind.startswith("object:state-changed:focused") and gained
    ]


# A loaded machine hands the keys over late, never fewer of them.
wait_until(20, lambda: len(focus_path()) >= 28)
walked = focus_path()
print("Tab walked: " + ", ".join(walked))
expected = []
for name in ["Frequency", "Power", "PWM period", "PWM ratio", "Fast sweeping", "Sweeping", "Tracking range"]:
    expected += [f"slider:{name}", f"text:{name}"]
expected += [f"push button:{name}" for name in ["Start", "Stop", "Write", "Read", "Exit"]]
expected += [f"text:{name}" for name in ["Phase", "Curent", "Tracking", "Poti", "AC current", "Version"]]
# Then the port box, which a reader names by its text (Qt's way on Linux), and
# Connect again.
expected += [f"combo box:{sys.argv[2]}", "push button:Connect"]
if walked[: len(expected)] != expected:
    fail("Tab's path was " + ", ".join(walked))

# The board turns ON by itself a few seconds in.
if not wait_until(30, lambda: status_label_says("Status - ON")):
    fail("no name change on the status label to 'Status - ON'")

# Readouts: each change of a box or a bar is an event, at most one a second.
start = len(events)
window = 6.0
pump(window)
updates = {}
for when, kind, source, data in events[start:]:
    if kind.startswith("object:text-changed") and source.getRole() == pyatspi.ROLE_TEXT:
        key = "box " + source.name
    elif kind == "object:property-change:accessible-value":
        key = "bar " + source.name
    else:
        continue
    times = updates.setdefault(key, [])
    # A text change arrives as a delete and an insert: one update.
    if not times or when - times[-1] > 0.2:
        times.append(when)
for key, times in sorted(updates.items()):
    print(f"{key}: {len(times)} updates in {window:.0f} s")
    if len(times) > window + 1:
        fail(f"{key} changed {len(times)} times in {window:.0f} s")
if len(updates.get("box Phase", [])) < 2:
    fail("the phase readout was not announced while it changed")

sys.exit(1 if failures else 0)
