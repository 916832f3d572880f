#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real plontrim binary seen from outside, as a person and their desktop see it: the
windows it puts on its own X server, the exit codes of later launches on its private
session bus, the accessibility tree it publishes over AT-SPI (found by role and name,
pressed through the accessibility actions), and the files it writes.

Usage: outside_test.py PLONTRIM FIXTURE_RECIPES"""

import configparser
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_sandbox import Sandbox, make_fixture, wait_for  # noqa: E402

PLONTRIM = os.path.abspath(sys.argv.pop(1))
RECIPES = os.path.abspath(sys.argv.pop(1))

box = Sandbox()
box.use_for_this_process()
import pyatspi  # noqa: E402  (connects to the sandbox's accessibility bus on import)

FIXTURES = tempfile.mkdtemp(prefix="plontrim-fixtures-")


def fixture(name):
    return make_fixture(RECIPES, FIXTURES, name)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node):
    """The node and everything under it; parts that vanish while being read are skipped."""
    try:
        count = node.childCount
    except Exception:
        return
    yield node
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from walk(child)


def describe(node):
    """(role, name), or None for a node that has gone."""
    try:
        return node.getRoleName(), node.name
    except Exception:
        return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "PlonTrim":
            return app
    return None


def readables():
    """(role, name) of everything on screen in the app."""
    app = application()
    if app is None:
        return []
    return [described for node in walk(app) if showing(node) and (described := describe(node))]


def find(role, name, timeout=60):
    def look():
        app = application()
        if app is None:
            return None
        for node in walk(app):
            if describe(node) == (role, name) and showing(node):
                return node
        return None
    return wait_for(look, timeout, "%s %r" % (role, name))


def act(node, action):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for i, candidate in enumerate(names):
        if candidate.lower() == action.lower():
            actions.doAction(i)
            return
    raise AssertionError("%r offers %s, not %s" % (node.name, names, action))


def press(node):
    act(node, "Press")


def press_opening_a_panel(node):
    """Presses a button whose action runs a modal panel: the app answers the press only when
    the panel closes, so the answer is not waited for."""
    pyatspi.setTimeout(800, 15000)
    try:
        press(node)
    except Exception as error:
        if "reply" not in str(error):
            raise
    finally:
        pyatspi.setTimeout(25000, 15000)


class RunningApp:
    def __init__(self, *files, cwd=None):
        self.process = box.start(PLONTRIM, *files, cwd=cwd)

    def launch_again(self, *files, cwd=None):
        later = box.start(PLONTRIM, *files, cwd=cwd)
        out, err = later.communicate(timeout=30)
        return later.returncode, err

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        out, err = self.process.communicate(timeout=30)
        return err


class OutsideTest(unittest.TestCase):
    def start(self, *files, cwd=None):
        app = RunningApp(*files, cwd=cwd)
        self.addCleanup(app.close)
        return app

    def workspace_on_screen(self):
        return [w for w in box.windows() if w[0] == "PlonTrim" and w[1] == 940 and w[2] >= 690]

    def source_and_destination(self):
        """gop2_9s.mp4 as clip.mp4 in a folder of its own, and an empty folder to save to;
        both go when the test ends."""
        sources = tempfile.mkdtemp(prefix="plontrim-sources-", dir=box.env["TMPDIR"])
        source = os.path.join(sources, "clip.mp4")
        os.link(fixture("gop2_9s.mp4"), source)
        destination = tempfile.mkdtemp(prefix="plontrim-saved-")
        self.addCleanup(subprocess.run, ["rm", "-rf", destination, sources])
        return source, destination


class Windows(OutsideTest):
    def test_a_plain_start_shows_the_770_by_418_welcome_window(self):
        self.start()
        wait_for(lambda: box.windows() == [("PlonTrim", 770, 418)], what="the welcome window")
        find("push button", "Open Videos…")
        on_screen = readables()
        for expected in [("heading", "PlonTrim"), ("heading", "Make the cut."),
                         ("label", "v1.1"), ("label", "Trim a video or join up to three clips."),
                         ("push button", "Open Workspace"),
                         ("label", "You can also drop files here."),
                         ("link", "Free and one-off purchase software at plontools.org")]:
            self.assertIn(expected, on_screen)

        press(find("push button", "Open Workspace"))
        wait_for(self.workspace_on_screen, what="the workspace")
        self.assertEqual(len(box.windows()), 1, "the welcome window is gone")
        # With no clips Export… says it is disabled, and so it is.
        export = find("push button", "Export…")
        state = export.getState()
        self.assertFalse(state.contains(pyatspi.STATE_ENABLED))
        self.assertFalse(state.contains(pyatspi.STATE_SENSITIVE))
        self.assertTrue(find("push button", "Open Videos…").getState()
                        .contains(pyatspi.STATE_SENSITIVE))
        actions = export.queryAction()
        self.assertEqual([actions.getName(i) for i in range(actions.nActions)].count("Press"), 1)

        press(find("push button", "About PlonTrim"))
        find("label", "Quick trims and joins.")
        on_screen = readables()
        for expected in [("label", "VERSION"), ("label", "1.1"),
                         ("label", "Works completely offline.\nYour files never leave your computer."),
                         ("link", "Visit plontools.org to discover more free and paid creative "
                                  "software.")]:
            self.assertIn(expected, on_screen)
        press(find("push button", "Done"))
        wait_for(lambda: ("About PlonTrim", 730, 392) not in box.windows(), what="about to close")

        # The menus answer the accessibility press as they answer a click. The style names
        # a bar entry a menu bar itself.
        press(find("menu bar", "PlonTrim"))
        press(find("menu item", "About PlonTrim"))
        find("label", "Quick trims and joins.")
        press(find("push button", "Done"))
        wait_for(lambda: ("About PlonTrim", 730, 392) not in box.windows(), what="about to close")

    def test_a_start_with_a_video_shows_the_workspace_with_the_clip(self):
        self.start(fixture("gop2_9s.mp4"))
        wait_for(self.workspace_on_screen, what="the workspace")
        find("push button", "gop2_9s.mp4")
        self.assertEqual(len(box.windows()), 1, "no welcome window")


class LaterLaunches(OutsideTest):
    def test_a_later_launch_with_a_file_opens_it_in_the_first_and_exits_0(self):
        first = self.start()
        wait_for(lambda: box.windows() == [("PlonTrim", 770, 418)], what="the welcome window")
        folder = os.path.dirname(fixture("gop2_9s.mp4"))
        code, err = first.launch_again("gop2_9s.mp4", cwd=folder)
        self.assertEqual(code, 0, err)
        wait_for(self.workspace_on_screen, what="the workspace")
        find("push button", "gop2_9s.mp4")
        self.assertIsNone(first.process.poll(), "the first instance runs on")

    def test_a_later_plain_launch_brings_a_window_forward_and_exits_0(self):
        first = self.start()
        find("push button", "Open Workspace")
        press(find("push button", "Open Workspace"))
        wait_for(self.workspace_on_screen, what="the workspace")
        press(find("push button", "About PlonTrim"))
        find("push button", "Done")
        code, err = first.launch_again()
        self.assertEqual(code, 0, err)
        self.assertEqual(sum(1 for w in box.windows() if w[0] == "PlonTrim"), 1)
        self.assertIsNone(first.process.poll())


def dialog_on_screen():
    return wait_for(lambda: next((n for n in walk(application()) if n.getRoleName() == "dialog"
                                  and showing(n)), None), what="a panel")


class Panels(OutsideTest):
    def test_the_open_panel_lists_mp4_mov_and_m4v_of_one_folder_at_once(self):
        folder = tempfile.mkdtemp(prefix="plontrim-kinds-", dir=box.env["TMPDIR"])
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        made = {"a.mp4", "b.mov", "c.m4v", "D.MOV", "e.qt", "f.f4v"}
        for name in made:
            with open(os.path.join(folder, name), "w") as out:
                out.write("x")
        self.start()
        press_opening_a_panel(find("push button", "Open Videos…"))
        dialog = dialog_on_screen()
        name_field = next(n for n in walk(dialog) if n.getRoleName() == "text" and showing(n))
        name_field.queryEditableText().setTextContents(folder)
        # A folder's name in the field opens the folder.
        press(next(n for n in walk(dialog) if n.getRoleName() == "push button" and n.name == "Open"))

        def listed():
            names = {d[1] for n in walk(dialog) if showing(n) and (d := describe(n))} & made
            return names if "a.mp4" in names else None
        self.assertEqual(wait_for(listed, what="the folder's files"),
                         {"a.mp4", "b.mov", "c.m4v", "D.MOV"})
        press(next(n for n in walk(dialog) if n.getRoleName() == "push button" and n.name == "Cancel"))

    def test_closing_the_workspace_stops_the_preview_and_keeps_the_project(self):
        app = self.start(fixture("gop2_9s.mp4"))
        find("push button", "gop2_9s.mp4")
        # The about window stays up, so that closing the workspace does not quit.
        press(find("push button", "About PlonTrim"))
        find("label", "Quick trims and joins.")
        press(find("push button", "Play"))
        find("push button", "Pause")
        press(find("menu bar", "Window"))
        press(find("menu item", "PlonTrim"))
        press(find("menu bar", "File"))
        press(find("menu item", "Close Window"))
        wait_for(lambda: not self.workspace_on_screen(), what="the workspace to close")
        # A later launch with a file that fails brings the workspace back with its report.
        code, err = app.launch_again(os.path.join(box.env["TMPDIR"], "missing.mp4"))
        self.assertEqual(code, 0, err)
        wait_for(self.workspace_on_screen, what="the workspace again")
        find("push button", "gop2_9s.mp4")
        find("push button", "Play")
        self.assertNotIn(("push button", "Pause"), readables(), "nothing plays")
        # The report is a dialog named by its title; its button answers the press.
        find("dialog", "Some clips couldn’t be opened")
        press(find("push button", "Done"))
        wait_for(lambda: ("dialog", "Some clips couldn’t be opened") not in readables(),
                 what="the report to close")


def probe_packets(path, stream):
    """Each packet of the stream, in file order, as (pts_time, size, keyframe), read by
    libavformat through ffprobe."""
    listing = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
         "packet=pts_time,size,flags", "-of", "csv=p=0", path],
        capture_output=True, text=True, check=True).stdout
    packets = []
    for line in listing.split():
        pts, size, flags = line.split(",")[:3]
        packets.append((float(pts), int(size), "K" in flags))
    return packets


def probe_duration(path):
    return float(subprocess.run(
        ["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
        capture_output=True, text=True, check=True).stdout)


def export_through_the_save_panel(proposed, path):
    """Presses Export…, and in the save panel that proposes the name, saves as path."""
    press_opening_a_panel(find("push button", "Export…"))
    dialog = dialog_on_screen()
    name_field = next(n for n in walk(dialog) if n.getRoleName() == "text" and showing(n)
                      and proposed in n.queryText().getText(0, -1))
    name_field.queryEditableText().setTextContents(path)
    press(next(n for n in walk(dialog) if n.getRoleName() == "push button" and n.name == "Save"))


class EndToEnd(OutsideTest):
    def test_two_clips_trimmed_and_joined_through_the_real_save_panel(self):
        sources = tempfile.mkdtemp(prefix="plontrim-sources-", dir=box.env["TMPDIR"])
        first, second = (os.path.join(sources, n) for n in ("first clip.mp4", "second.mp4"))
        os.link(fixture("gop2_9s.mp4"), first)
        os.link(fixture("gop2_9s_again.mp4"), second)
        destination = tempfile.mkdtemp(prefix="plontrim-saved-")
        self.addCleanup(subprocess.run, ["rm", "-rf", destination, sources])

        self.start(first, second)
        find("push button", "first clip.mp4")
        find("push button", "second.mp4")
        # The first clip is selected; its start moves to the next keyframe, 2 s.
        act(find("slider", "Start marker"), "Increase")
        wait_for(lambda: ("label", "0:16.00") in readables(), what="a total of 16 s")

        chosen = os.path.join(destination, "first clip Joined.mp4")
        export_through_the_save_panel("first clip Joined", chosen)

        find("heading", "Video saved", timeout=60)
        self.assertEqual(os.listdir(destination), ["first clip Joined.mp4"])
        self.assertEqual([n for n in os.listdir(box.env["TMPDIR"]) if n.startswith("plon-")], [],
                         "no staged file is left")

        # Passthrough: the video packets are the sources' own, the first clip's from its
        # 2 s keyframe on, then all of the second's, none decoded or made anew.
        source = probe_packets(first, "v:0")
        start = next(i for i, p in enumerate(source) if p[2] and abs(p[0] - 2.0) < 1e-6)
        copied = [p[1] for p in source[start:]] + [p[1] for p in probe_packets(second, "v:0")]
        self.assertEqual([p[1] for p in probe_packets(chosen, "v:0")], copied)
        self.assertAlmostEqual(probe_duration(chosen), 16.0, delta=0.1)


TAB, RETURN, ESCAPE, RIGHT, SPACE = 0xFF09, 0xFF0D, 0xFF1B, 0xFF53, 0x20


def key(keysym):
    """One key pressed and released on the X server, as a keyboard would."""
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def focused():
    app = application()
    if app is None:
        return []
    return [described for node in walk(app) if showing(node)
            and node.getState().contains(pyatspi.STATE_FOCUSED) and (described := describe(node))]


def tab_to(role, name):
    for _ in range(30):
        if (role, name) in focused():
            return
        key(TAB)
        time.sleep(0.2)
    raise AssertionError("Tab never reached %s %r; focus is on %s" % (role, name, focused()))


SETTINGS = os.path.join(box.env["XDG_CONFIG_HOME"], "PlonTools", "PlonTrim.conf")


def read_settings():
    settings = configparser.RawConfigParser()
    settings.optionxform = str
    settings.read(SETTINGS)
    return settings


def write_settings(settings):
    os.makedirs(os.path.dirname(SETTINGS), exist_ok=True)
    with open(SETTINGS, "w") as out:
        settings.write(out, space_around_delimiters=False)


def remember_save_folder(folder):
    """Sets the folder the app keeps as the one its last export went to."""
    settings = read_settings()
    if not settings.has_section("SavePanel"):
        settings.add_section("SavePanel")
    settings.set("SavePanel", "lastFolder", folder)
    write_settings(settings)


def forget_snapping():
    """Drops the snapping choice a test made, so that the next app starts snapping."""
    settings = read_settings()
    settings.remove_section("Trim")
    write_settings(settings)


class Keyboard(OutsideTest):
    def test_a_trim_exported_with_the_keyboard_alone(self):
        source, destination = self.source_and_destination()
        # The save panel opens where the last export went.
        remember_save_folder(destination)
        self.start(source)
        find("push button", "clip.mp4")

        # The start handle takes Right as its next keyframe, 2 s.
        tab_to("slider", "Start marker")
        key(RIGHT)
        wait_for(lambda: ("label", "0:07.00") in readables(), what="a total of 7 s")
        tab_to("push button", "Export…")
        key(RETURN)
        dialog = dialog_on_screen()
        wait_for(lambda: any(n.getRoleName() == "text" and showing(n)
                             and n.getState().contains(pyatspi.STATE_FOCUSED)
                             and "clip Trimmed" in n.queryText().getText(0, -1)
                             for n in walk(dialog)), what="the proposed name, focused")
        key(RETURN)
        find("heading", "Video saved", timeout=60)
        key(ESCAPE)
        wait_for(lambda: ("heading", "Video saved") not in readables(), what="the sheet to close")

        saved = os.path.join(destination, "clip Trimmed.mp4")
        self.assertEqual(os.listdir(destination), ["clip Trimmed.mp4"])
        self.assertEqual(staged_files(), [], "no staged file is left")
        self.assertAlmostEqual(probe_duration(saved), 7.0, delta=0.1)


def grey_frame(path, index):
    """The picture shown at the index, decoded by ffmpeg as 8-bit grey."""
    return subprocess.run(
        ["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-vf", r"select=eq(n\,%d)" % index,
         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
        capture_output=True, check=True).stdout


def frame_count(path):
    return int(subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_frames", "-of", "csv=p=0", path],
        capture_output=True, text=True, check=True).stdout)


def difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / max(len(a), 1)


class ExactCut(OutsideTest):
    def test_a_start_one_frame_in_exported_with_snapping_off(self):
        source, destination = self.source_and_destination()
        # After the app has gone: the choice made here would outlive the test.
        self.addCleanup(forget_snapping)
        self.start(source)
        find("push button", "clip.mp4")

        # The switch says it is on; its toggle turns it off, and the note says what follows.
        switch = find("check box", "Snap to keyframes")
        self.assertTrue(switch.getState().contains(pyatspi.STATE_CHECKED))
        find("label", "Cuts snap to the nearest keyframe so exports stay fast and lossless.")
        act(switch, "Toggle")
        wait_for(lambda: not find("check box", "Snap to keyframes").getState()
                 .contains(pyatspi.STATE_CHECKED), what="the switch off")
        find("label", "Exact cuts re-encode only the frames around each cut.")

        # The start moves one frame on, to 1/30 s: no keyframe.
        act(find("slider", "Start marker"), "Increase")
        wait_for(lambda: ("label", "0:08.96") in readables(), what="a total of 269 frames")

        saved = os.path.join(destination, "clip Trimmed.mp4")
        export_through_the_save_panel("clip Trimmed", saved)
        find("heading", "Video saved", timeout=120)
        self.assertEqual(os.listdir(destination), ["clip Trimmed.mp4"])
        self.assertEqual(staged_files(), [], "no staged file is left")

        # Every frame from the source's second on, and the first one shown is that frame:
        # nearer to it than to its neighbours.
        self.assertEqual(frame_count(saved), 269)
        first = grey_frame(saved, 0)
        near = [difference(first, grey_frame(source, n)) for n in range(3)]
        self.assertEqual(near.index(min(near)), 1, near)
        # The choice is kept for the next run.
        self.assertEqual(read_settings().get("Trim", "snapToKeyframes"), "false")

        # Space on the switch Tab reached turns snapping on again, and the start goes back
        # to the keyframe nearest it.
        key(ESCAPE)
        wait_for(lambda: ("heading", "Video saved") not in readables(), what="the sheet to close")
        tab_to("check box", "Snap to keyframes")
        key(SPACE)
        wait_for(lambda: find("check box", "Snap to keyframes").getState()
                 .contains(pyatspi.STATE_CHECKED), what="the switch on")
        wait_for(lambda: ("label", "0:09.00") in readables(), what="the start at 0 again")
        find("label", "Cuts snap to the nearest keyframe so exports stay fast and lossless.")


def stopped(process):
    """Whether the process has stopped itself (a pause point asked for by the test)."""
    with open("/proc/%d/stat" % process.pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] == "T"


def staged_files():
    return [n for n in os.listdir(box.env["TMPDIR"]) if n.startswith("plon-")]


class KilledMidExport(OutsideTest):
    def test_a_kill_mid_export_leaves_nothing_behind(self):
        """The app killed while it writes the export, as a crash or the OOM killer would:
        the destination holds nothing and the temporary folder no staged file, at once
        where files can be unnamed, and after the next start where they have names."""
        for named in (False, True):
            with self.subTest(named=named):
                sources = tempfile.mkdtemp(prefix="plontrim-sources-", dir=box.env["TMPDIR"])
                source = os.path.join(sources, "clip.mp4")
                subprocess.run(["cp", fixture("gop2_9s.mp4"), source], check=True)
                with open(source, "rb") as original:
                    source_bytes = original.read()
                destination = tempfile.mkdtemp(prefix="plontrim-saved-")
                self.addCleanup(subprocess.run, ["rm", "-rf", destination, sources])

                env = dict(box.env, PLONTRIM_TEST_PAUSE_AT="writing")
                if named:
                    env["PLONTRIM_TEST_NAMED_FILES"] = "1"
                app = subprocess.Popen([PLONTRIM, source], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
                try:
                    find("push button", "clip.mp4")
                    press_opening_a_panel(find("push button", "Export…"))
                    dialog = wait_for(lambda: next((n for n in walk(application())
                                                    if n.getRoleName() == "dialog"
                                                    and showing(n)), None), what="the save panel")
                    name_field = next(n for n in walk(dialog) if n.getRoleName() == "text"
                                      and showing(n)
                                      and "clip Trimmed" in n.queryText().getText(0, -1))
                    name_field.queryEditableText().setTextContents(
                        os.path.join(destination, "clip Trimmed.mp4"))
                    press_opening_a_panel(next(n for n in walk(dialog)
                                               if n.getRoleName() == "push button"
                                               and n.name == "Save"))
                    wait_for(lambda: stopped(app), timeout=60, what="the export to be half written")
                finally:
                    app.kill()
                    app.communicate(timeout=30)

                self.assertEqual(os.listdir(destination), [])
                if named:
                    self.assertNotEqual(staged_files(), [], "a named staged file was written")
                    later = RunningApp()
                    try:
                        wait_for(lambda: box.windows() == [("PlonTrim", 770, 418)],
                                 what="the welcome window")
                    finally:
                        later.close()
                self.assertEqual(staged_files(), [], "no staged file is left")
                with open(source, "rb") as after:
                    self.assertTrue(after.read() == source_bytes, "the source is untouched")


if __name__ == "__main__":
    try:
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        box.close()
        subprocess.run(["rm", "-rf", FIXTURES])
    sys.exit(0 if result.wasSuccessful() else 1)
