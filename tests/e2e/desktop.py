# The desktop a test runs on: Xvfb with openbox, a temporary HOME, and logging stand-ins for xdg-open and
# zenity placed first on PATH.
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from screen_grab import Grabber, Image


def wait_until(predicate, timeout=10.0, interval=0.1, what="condition"):
    """Polls predicate until it returns something truthy; returns that value or fails the test."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.1f s waiting for %s (last value: %r)" % (timeout, what, last))
        time.sleep(interval)


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="A-F10"><action name="ToggleMaximize"/></keybind>
  </keyboard>
  <mouse>
    <context name="Left"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="Right"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="Top"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="Bottom"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="BRCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="BLCorner"><mousebind button="Left" action="Drag"><action name="Resize"/></mousebind></context>
    <context name="Frame">
      <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Right" action="Drag"><action name="Resize"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""

# Stand-ins for the desktop's helpers: each logs its arguments as one JSON line.
XDG_OPEN_STANDIN = """#!{python}
import json, os, sys
with open(os.environ["VL_E2E_LOGS"] + "/xdg-open.log", "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\\n")
"""

ZENITY_STANDIN = """#!{python}
import json, os, sys
logs = os.environ["VL_E2E_LOGS"]
with open(logs + "/zenity.log", "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\\n")
try:
    with open(logs + "/zenity-reply") as reply:
        folder = reply.read().strip()
except OSError:
    folder = ""
if not folder:
    sys.exit(1)  # the user cancelled
print(folder)
"""


def run_command(args, env, timeout=10, check=True):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace")


def stop_process(process, grace=3.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)


class Desktop:
    """One test's world: temporary HOME, stand-in helpers, Xvfb and openbox. Use as a context manager."""

    def __init__(self, name, screen="1280x1024"):
        self.name = name
        self.screen = screen
        self.root = Path(tempfile.mkdtemp(prefix="vl-e2e-"))
        self.home = self.root / "home"
        self.bin = self.root / "bin"
        self.logs = self.root / "logs"
        for folder in (self.home, self.bin, self.logs):
            folder.mkdir()
        base = os.environ.get("VL_E2E_SCREENSHOTS") or os.path.join(tempfile.gettempdir(), "vl-e2e-screenshots")
        self.screenshots = Path(base) / name
        shutil.rmtree(self.screenshots, ignore_errors=True)
        self.screenshots.mkdir(parents=True)
        print("\n[e2e] %s: screenshots in %s" % (name, self.screenshots), flush=True)
        self.xvfb = self.wm = None
        self.apps = []
        self.helpers = []
        self.display = None
        self.grabber = None
        self.files = []

    # -- set-up and tear-down ---------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._write_standins()
            self._start_xvfb()
            self._start_openbox()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for app in self.apps:
            app.kill()
        self.apps = []
        for helper in self.helpers:
            stop_process(helper)
            if helper.stdout:
                helper.stdout.close()
        self.helpers = []
        if self.grabber:
            self.grabber.close()
        self.grabber = None
        stop_process(self.wm)
        stop_process(self.xvfb)
        for file in self.files:
            file.close()
        self.files = []
        shutil.rmtree(self.root, ignore_errors=True)

    def log_file(self, name):
        """A file in the temporary folder for a child process's output, closed with the desktop."""
        file = open(self.root / name, "wb")
        self.files.append(file)
        return file

    def _write_standins(self):
        for name, text in (("xdg-open", XDG_OPEN_STANDIN), ("zenity", ZENITY_STANDIN)):
            path = self.bin / name
            path.write_text(text.format(python=sys.executable))
            path.chmod(0o755)

    def _start_xvfb(self):
        # -displayfd lets the server pick a free display number and tell us once it accepts clients.
        read_end, write_end = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen + "x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.log_file("xvfb.log"))
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + 20
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.xvfb.poll() is not None:
                    raise RuntimeError("Xvfb did not start: %s" % (self.root / "xvfb.log").read_text(errors="replace"))
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb closed its display pipe")
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _start_openbox(self):
        rc = self.root / "openbox-rc.xml"
        rc.write_text(OPENBOX_RC)
        self.wm = subprocess.Popen(["openbox", "--config-file", str(rc), "--sm-disable"], env=self.env(),
                                   stdout=subprocess.DEVNULL, stderr=self.log_file("openbox.log"))

        def managing():
            if self.wm.poll() is not None:
                raise RuntimeError("openbox ended: %s" % (self.root / "openbox.log").read_text(errors="replace"))
            out = run_command(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env(), check=False)
            return "window id" in out

        wait_until(managing, timeout=15, what="openbox to manage the screen")

        # openbox announces itself before it is ready for new windows, and a window mapped in between can
        # be lost (seen on a cold first start): wait until it has framed a probe window. The probe itself can
        # be the window that is lost, so a probe left unframed for a while is replaced by a new one.
        deadline = time.monotonic() + 120
        while True:
            probe = subprocess.Popen(["xmessage", "-title", "vl-wm-probe", "probe"], env=self.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                def framed():
                    out = run_command(["xprop", "-name", "vl-wm-probe", "_NET_FRAME_EXTENTS"], self.env(),
                                      check=False)
                    return "=" in out

                wait_until(framed, timeout=min(10.0, max(0.1, deadline - time.monotonic())),
                           what="openbox to frame a probe window")
                return
            except AssertionError:
                if time.monotonic() >= deadline:
                    raise
            finally:
                stop_process(probe)

    # -- environment and helpers ------------------------------------------------------------------------

    def env(self, extra=None):
        env = {
            "PATH": str(self.bin) + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "DISPLAY": self.display or "",
            "USER": os.environ.get("USER", "tester"),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "VL_E2E_LOGS": str(self.logs),
            "NO_AT_BRIDGE": "1",
        }
        env.update(extra or {})
        return env

    def run(self, args, env=None, timeout=20, check=True):
        """Runs a command on this display with the temporary HOME; returns its standard output."""
        return run_command(args, self.env(env), timeout=timeout, check=check)

    def calls(self, helper):
        """The argument lists that a stand-in helper ("xdg-open", "zenity") has received so far."""
        path = self.logs / (helper + ".log")
        if not path.exists():
            return []
        return [json.loads(line) for line in path.read_text().splitlines() if line.strip()]

    def wait_for_calls(self, helper, count, timeout=10):
        return wait_until(lambda: len(self.calls(helper)) >= count and self.calls(helper), timeout,
                          what="%d call(s) of %s" % (count, helper))

    def set_zenity_reply(self, folder):
        """The folder the stand-in chooser prints next; None makes it act as cancelled."""
        path = self.logs / "zenity-reply"
        if folder is None:
            path.unlink(missing_ok=True)
        else:
            path.write_text(str(folder) + "\n")

    def grab(self, window, timeout=10):
        """The window's pixels: straight from the server, or through ImageMagick if libX11 cannot be loaded.
        A window that is being reparented cannot be read for a moment: retry."""
        return wait_until(lambda: self.try_grab(window), timeout=timeout, interval=0.05,
                          what="a readable image of window %d" % window)

    def try_grab(self, window):
        if self.grabber is None:
            try:
                self.grabber = Grabber(self.display)
            except (OSError, RuntimeError):
                self.grabber = False
        if self.grabber:
            return self.grabber.grab(window)
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=self.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
        return Image.from_ppm(result.stdout) if result.returncode == 0 else None

    def set_resources(self, text):
        """Loads X resources (for example "Xft.dpi: 192") into the server, as a desktop session does."""
        path = self.root / "resources"
        path.write_text(text + "\n")
        self.run(["xrdb", "-merge", str(path)])

    def set_xsettings_scale(self, factor):
        """Starts an XSETTINGS manager that publishes Gdk/WindowScalingFactor = factor until the desktop closes."""
        owner = subprocess.Popen([sys.executable, str(Path(__file__).with_name("xsettings_owner.py")), str(factor)],
                                 env=self.env(), stdout=subprocess.PIPE, stderr=self.log_file("xsettings.log"))
        self.helpers.append(owner)
        if owner.stdout.readline().strip() != b"ready":
            raise RuntimeError("the XSETTINGS manager did not start: %s"
                               % (self.root / "xsettings.log").read_text(errors="replace"))

    def start_app(self, args=(), env=None):
        from app_driver import App  # the driver imports this module

        app = App(self, args, env)
        self.apps.append(app)
        return app
