# SPDX-FileCopyrightText: 2026 PlonTools
# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop of the tests' own for the real plontrim binary: an X server, a private session
bus with the accessibility bus beside it, and fresh home, runtime and config folders, so
that nothing of the machine's own desktop is read, written or asked."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={runtime}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def wait_for(condition, timeout=60, what="condition"):
    """The condition's first true value, asked every tenth of a second until the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def make_fixture(recipes, folder, name):
    """The fixture made by its recipe in the folder, once."""
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        subprocess.run(["bash", os.path.join(recipes, name + ".sh"), path], check=True)
    return path


def _read_line(stream, timeout):
    deadline = time.monotonic() + timeout
    line = b""
    while time.monotonic() < deadline:
        chunk = os.read(stream, 1)
        if not chunk or chunk == b"\n":
            return line.decode()
        line += chunk
    return line.decode()


class Sandbox:
    def __init__(self, screen="1600x1000x24"):
        self.screen = screen
        self.root = tempfile.mkdtemp(prefix="plontrim-outside-")
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DBUS_", "XDG_", "AT_SPI", "QT_", "DISPLAY"))}
        for name, sub in (("HOME", "home"), ("XDG_RUNTIME_DIR", "runtime"),
                          ("XDG_CONFIG_HOME", "home/.config"), ("XDG_DATA_HOME", "home/.local/share"),
                          ("XDG_CACHE_HOME", "home/.cache")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        self.env["TMPDIR"] = os.path.join(self.root, "tmp")
        os.makedirs(self.env["TMPDIR"])
        try:
            self._start_display()
            self._start_buses()
        except Exception:
            self.close()
            raise
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["NO_AT_BRIDGE"] = "0"

    def _start_display(self):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.env)
        os.close(write_end)
        self.processes.append(server)
        number = _read_line(read_end, 10).strip()
        os.close(read_end)
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_buses(self):
        # The bus starts only the services of the sandbox's own data folder, never one the
        # machine has installed (the default session configuration would offer those).
        config = os.path.join(self.root, "session.conf")
        with open(config, "w") as out:
            out.write(SESSION_BUS_CONFIG.format(
                runtime=self.env["XDG_RUNTIME_DIR"],
                services=os.path.join(self.env["XDG_DATA_HOME"], "dbus-1", "services")))
        daemon = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.processes.append(daemon)
        address = _read_line(daemon.stdout.fileno(), 10).strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        self.processes.append(launcher)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            found = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True)
            if found.returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("the accessibility bus did not start")

    def use_for_this_process(self):
        """Points this process's accessibility client at the sandbox; call before importing
        pyatspi."""
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR",
                    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.environ[key] = self.env[key]

    def start(self, program, *arguments, cwd=None):
        return subprocess.Popen([program, *arguments], env=self.env, cwd=cwd,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def windows(self):
        """The top-level windows on screen: (name, width, height)."""
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env,
                              capture_output=True, text=True).stdout
        found = []
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) \"([^\"]*)\":.*?(\d+)x(\d+)\+", tree, re.M):
            window, name, width, height = match.groups()
            info = subprocess.run(["xwininfo", "-id", window], env=self.env,
                                  capture_output=True, text=True).stdout
            if "IsViewable" in info:
                found.append((name, int(width), int(height)))
        return found

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
        shutil.rmtree(self.root, ignore_errors=True)
