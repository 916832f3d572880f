#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real plontrim binary as the desktop starts it: its own command line, and the session
bus starting it from a service file when a launcher or `gio open` asks for it by name.

Usage: desktop_outside_test.py PLONTRIM FIXTURE_RECIPES REFUSING_MPV_LIBRARY"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_sandbox import Sandbox, make_fixture, wait_for  # noqa: E402

PLONTRIM = os.path.abspath(sys.argv.pop(1))
RECIPES = os.path.abspath(sys.argv.pop(1))
REFUSING_MPV = os.path.abspath(sys.argv.pop(1))
# "-" where the app links the media libraries rather than loading them on first use.
HOLLOW_MEDIA = sys.argv.pop(1)
BUS_NAME = "org.plontools.PlonTrim"

box = Sandbox()
box.use_for_this_process()
import pyatspi  # noqa: E402  (connects to the sandbox's accessibility bus on import)

FIXTURES = tempfile.mkdtemp(prefix="plontrim-fixtures-")


def fixture(name):
    return make_fixture(RECIPES, FIXTURES, name)


def showing_node(role, matches):
    """The node of that role on screen in the app whose name matches, read over AT-SPI."""
    desktop = pyatspi.Registry.getDesktop(0)
    stack = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    while stack:
        node = stack.pop()
        try:
            if node.getRoleName() == role and matches(node.name) and \
                    node.getState().contains(pyatspi.STATE_SHOWING):
                return node
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            continue
    return None


def button_named(name):
    return showing_node("push button", lambda shown: shown == name) is not None


def label_showing(text):
    """The label whose text starts with text."""
    return showing_node("label", lambda shown: shown.startswith(text))


def app_windows():
    return [w for w in box.windows() if w[0] == "PlonTrim"]


def bus(*arguments):
    return subprocess.run(["dbus-send", "--session", "--print-reply", *arguments],
                          env=box.env, capture_output=True, text=True, timeout=30)


def end_bus_owner():
    """Ends the instance that owns the name, as it was started by the bus, not by us."""
    found = bus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + BUS_NAME)
    if found.returncode != 0:
        return
    pid = int(found.stdout.split()[-1])
    os.kill(pid, 15)

    def gone():
        try:
            with open("/proc/%d/stat" % pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
        except FileNotFoundError:
            return True
    wait_for(gone, timeout=30, what="the instance to end")


class CommandLine(unittest.TestCase):
    def run_without_display(self, *arguments):
        env = {k: v for k, v in box.env.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        return subprocess.run([PLONTRIM, *arguments], env=env, capture_output=True, text=True,
                              timeout=60)

    def test_help_version_and_unknown_options_answer_without_a_display(self):
        shown = self.run_without_display("--help")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertTrue(shown.stdout.startswith("Usage: plontrim [OPTION]... [--] [FILE]..."),
                        shown.stdout)
        self.assertIn("--version", shown.stdout)
        self.assertEqual(shown.stderr, "")

        version = self.run_without_display("--version")
        self.assertEqual((version.returncode, version.stdout), (0, "PlonTrim 1.1\n"))

        refused = self.run_without_display("--frobnicate", "a.mp4")
        self.assertEqual(refused.returncode, 2)
        self.assertEqual(refused.stdout, "")
        self.assertEqual(refused.stderr, "plontrim: unknown option '--frobnicate'\n"
                                         "Try 'plontrim --help' for more information.\n")

    def test_a_file_whose_name_starts_with_a_dash_opens_after_double_dash(self):
        folder = tempfile.mkdtemp(prefix="plontrim-dash-", dir=box.env["TMPDIR"])
        self.addCleanup(shutil.rmtree, folder)
        shutil.copy(fixture("gop2_9s.mp4"), os.path.join(folder, "-x.mp4"))
        app = box.start(PLONTRIM, "--", "-x.mp4", cwd=folder)
        self.addCleanup(lambda: (app.terminate(), app.communicate(timeout=30)))
        wait_for(lambda: button_named("-x.mp4"), what="the clip named -x.mp4")
        self.assertIsNone(app.poll())

    def test_the_window_class_is_the_one_the_launcher_entry_names(self):
        app = box.start(PLONTRIM)
        self.addCleanup(lambda: (app.terminate(), app.communicate(timeout=30)))
        wait_for(app_windows, what="the welcome window")
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=box.env,
                              capture_output=True, text=True).stdout
        window = next(line.split()[0] for line in tree.splitlines() if '"PlonTrim"' in line)
        wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=box.env,
                                  capture_output=True, text=True).stdout
        entry = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                             BUS_NAME + ".desktop")
        with open(entry) as lines:
            named = next(line.split("=", 1)[1].strip() for line in lines
                         if line.startswith("StartupWMClass="))
        self.assertIn('"%s"' % named, wm_class)


class PlayerLibraryRefuses(unittest.TestCase):
    def test_the_reason_is_shown_in_a_window_not_only_on_a_terminal(self):
        env = dict(box.env, LD_PRELOAD=REFUSING_MPV)
        # The sanitizers' runtime would insist on coming first among the preloaded libraries.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        app = subprocess.Popen([PLONTRIM], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        try:
            wait_for(lambda: label_showing("PlonTrim can’t start: Couldn’t create the player"),
                     what="the sentence in a window")
            self.assertIsNone(app.poll(), "the app waits for the sentence to be read")
            self.assertEqual([w for w in app_windows() if w[1:] == (770, 418)], [],
                             "no welcome window")
        finally:
            app.terminate()
            out, err = app.communicate(timeout=30)
        self.assertIn("plontrim: Couldn’t create the player", err)


@unittest.skipIf(HOLLOW_MEDIA == "-", "the app links the media libraries")
class MediaLibraryHollow(unittest.TestCase):
    def test_the_library_and_its_missing_function_are_named_in_a_window(self):
        # Found before the installed one; the app loads it on first use, which the check
        # of the player at start comes to.
        env = dict(box.env, LD_LIBRARY_PATH=os.path.dirname(HOLLOW_MEDIA))
        said = "The media library %s has no function " % os.path.basename(HOLLOW_MEDIA)
        app = subprocess.Popen([PLONTRIM], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        try:
            wait_for(lambda: label_showing("PlonTrim can’t start: " + said),
                     what="the sentence in a window")
            self.assertIsNone(app.poll(), "the app waits for the sentence to be read")
        finally:
            app.terminate()
            out, err = app.communicate(timeout=30)
        self.assertIn("plontrim: " + said, err)


def preview_drawn(display, shot):
    """Whether the middle of the workspace's preview shows the test pattern: bright bars of
    several hues, where a black surface (or the dark window around it) has none."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=display.env,
                          capture_output=True, text=True).stdout
    frames = [tuple(map(int, found)) for found in
              re.findall(r'"PlonTrim": \(.*?\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', tree)]
    workspace = [frame for frame in frames if frame[0] == 1880]
    if not workspace:
        return False
    width, height, x, y = workspace[0]
    subprocess.run(["import", "-window", "root", shot], env=display.env, check=True)
    area = "%dx%d+%d+%d" % (width // 5, height // 5, x + 2 * width // 5, y + 2 * height // 5)
    pixels = subprocess.run(["convert", shot, "-crop", area, "+repage", "-scale", "24x24!",
                             "-depth", "8", "rgb:-"], capture_output=True).stdout
    hues = set()
    for i in range(0, len(pixels) - 2, 3):
        rgb = pixels[i:i + 3]
        if max(rgb) - min(rgb) > 120:
            hues.add(tuple(channel > 127 for channel in rgb))
    return len(hues) >= 3


class DoubleScale(unittest.TestCase):
    def test_at_scale_2_the_preview_shows_the_clip_in_each_of_ten_starts(self):
        # A screen the doubled workspace fits on.
        display = Sandbox(screen="3840x2160x24")
        self.addCleanup(display.close)
        env = dict(display.env, QT_SCALE_FACTOR="2")
        # The player's own log, for the one who reads a failure.
        env["QT_LOGGING_RULES"] = "plontrim.player.debug=true"
        shot = os.path.join(display.root, "shot.png")
        for start in range(10):
            log_path = os.path.join(display.root, "start-%d.log" % start)
            with open(log_path, "w") as log:
                app = subprocess.Popen([PLONTRIM, fixture("gop2_9s.mp4")], env=env,
                                       stdout=subprocess.DEVNULL, stderr=log)
            try:
                # Generous: under a loaded machine a sanitized start takes its time; a
                # preview that stays black never passes.
                wait_for(lambda: preview_drawn(display, shot), timeout=90,
                         what="the preview in start %d" % (start + 1))
            except AssertionError:
                # What the screen showed, for the one who reads the failure.
                kept = os.path.join(tempfile.gettempdir(), "plontrim-scale2-%d.png" % start)
                if os.path.exists(shot):
                    shutil.copy(shot, kept)
                with open(log_path) as log:
                    said = log.read()[-4000:]
                raise AssertionError("no preview in start %d; the screen: %s; its log:\n%s"
                                     % (start + 1, kept, said))
            finally:
                app.terminate()
                app.wait(30)


class BusActivation(unittest.TestCase):
    """The bus of the sandbox reads service files from its data folder, as a session bus
    reads those of installed programs; this one starts the build's program."""

    def setUp(self):
        services = os.path.join(box.env["XDG_DATA_HOME"], "dbus-1", "services")
        os.makedirs(services, exist_ok=True)
        self.service = os.path.join(services, BUS_NAME + ".service")
        with open(self.service, "w") as service:
            service.write("[D-BUS Service]\nName=%s\nExec=%s --started-by-bus\n"
                          % (BUS_NAME, PLONTRIM))
        self.addCleanup(os.remove, self.service)
        self.assertEqual(bus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.ReloadConfig").returncode, 0)
        # What the started program needs of the sandbox to be seen over AT-SPI.
        self.assertEqual(bus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.UpdateActivationEnvironment",
                             "dict:string:string:QT_LINUX_ACCESSIBILITY_ALWAYS_ON,1,"
                             "NO_AT_BRIDGE,0,QT_QPA_PLATFORM,xcb,TMPDIR," + box.env["TMPDIR"])
                         .returncode, 0)
        self.addCleanup(end_bus_owner)

    def call(self, method, *arguments):
        # gdbus, as dbus-send cannot write the platform data's dictionary of variants.
        return subprocess.run(["gdbus", "call", "--session", "--dest", BUS_NAME,
                               "--object-path", "/org/plontools/PlonTrim", "--method",
                               "org.freedesktop.Application." + method, *arguments],
                              env=box.env, capture_output=True, text=True, timeout=30)

    def test_started_by_the_bus_it_waits_for_the_request_then_opens_the_files(self):
        started = bus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus.StartServiceByName", "string:" + BUS_NAME,
                      "uint32:0")
        self.assertEqual(started.returncode, 0, started.stderr)
        wait_for(lambda: bus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner", "string:" + BUS_NAME)
                 .stdout.strip().endswith("true"), what="the name to be owned")
        time.sleep(3)
        self.assertEqual(app_windows(), [], "no window before the request")

        uri = "file://" + fixture("gop2_9s.mp4")
        answer = self.call("Open", "['%s']" % uri, "{'desktop-startup-id': <'test_TIME1'>}")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        seen = set()

        def workspace_shown():
            windows = app_windows()
            seen.update(windows)
            return [w for w in windows if w[1] == 940]
        wait_for(workspace_shown, what="the workspace")
        wait_for(lambda: button_named("gop2_9s.mp4"), what="the clip")
        self.assertNotIn(("PlonTrim", 770, 418), seen, "no welcome window came first")
        self.assertEqual(len(app_windows()), 1)

    def test_a_call_to_a_program_not_running_starts_it_with_the_request(self):
        answer = self.call("Activate", "{}")
        self.assertEqual(answer.returncode, 0, answer.stderr)
        wait_for(lambda: app_windows() == [("PlonTrim", 770, 418)], what="the welcome window")


if __name__ == "__main__":
    try:
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        box.close()
        subprocess.run(["rm", "-rf", FIXTURES])
    sys.exit(0 if result.wasSuccessful() else 1)
