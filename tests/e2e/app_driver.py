# The application driver: the installer running on a Desktop, its client window found, input in content
# coordinates (xdotool) and the screen's named places.
import os
import re
import subprocess
import time

from desktop import stop_process, wait_until
from screen_facts import FORMATS, MAIN_LAYOUT, PANEL_LAYOUT, product_config
from screen_grab import centre_of, row_outlined, to_pixels

WINDOW_TITLE = product_config()["windowTitle"]


class App:
    """The installer running on a Desktop, with its client window found and input helpers in content coordinates."""

    def __init__(self, desktop, args=(), env=None):
        exe = os.environ.get("VL_INSTALLER")
        if not exe or not os.access(exe, os.X_OK):
            raise RuntimeError("VL_INSTALLER must name the built vl_installer executable (got %r)" % exe)
        self.desktop = desktop
        self.index = len(desktop.apps) + 1
        self.output = desktop.root / ("app%d.log" % self.index)
        self.process = subprocess.Popen([exe, *args], env=desktop.env(env), cwd=str(desktop.home),
                                        stdin=subprocess.DEVNULL, stdout=desktop.log_file(self.output.name),
                                        stderr=subprocess.STDOUT)
        self.shots = 0
        self.window = self._find_window()
        self.wait_painted()

    def log(self):
        return self.output.read_text(errors="replace") if self.output.exists() else ""

    def _find_window(self):
        # The framework may replace its first window while it sets up the native title bar: take the newest
        # visible, readable window of this process once two searches in a row agree on it.
        previous = [None]

        def search():
            if self.process.poll() is not None:
                raise AssertionError("the program ended (%d) before showing its window:\n%s"
                                     % (self.process.returncode, self.log()))
            out = self.desktop.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % WINDOW_TITLE], check=False)
            found = None
            for wid in sorted((int(w) for w in out.split()), reverse=True):
                pid = self.desktop.run(["xprop", "-id", str(wid), "_NET_WM_PID"], check=False).split()
                if pid and pid[-1] == str(self.process.pid) and self.desktop.try_grab(wid) is not None:
                    found = wid
                    break
            agreed = found is not None and found == previous[0]
            previous[0] = found
            return found if agreed else None

        return wait_until(search, timeout=30, interval=0.2, what="the window titled %s to map" % WINDOW_TITLE)

    # -- geometry -----------------------------------------------------------------------------------------

    def geometry(self):
        """(x, y, width, height) of the content area (the client window) in screen coordinates."""
        out = self.desktop.run(["xwininfo", "-id", str(self.window)])

        def field(label):
            return int(re.search(r"%s:\s+(-?\d+)" % re.escape(label), out).group(1))

        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def size(self):
        return self.geometry()[2:]

    def resize(self, width, height):
        """Asks the window manager for a new client size (a configure request that openbox handles)."""
        self.desktop.run(["xdotool", "windowsize", str(self.window), str(width), str(height)])

    def wait_size(self, predicate, timeout=10, what="window size"):
        """Waits until the content size satisfies predicate and has held still for half a second (the program
        may still correct a size the window manager gave it); returns it."""
        history = []

        def settled():
            history.append(self.size())
            recent = history[-3:]
            return recent[-1] if len(recent) == 3 and len(set(recent)) == 1 and predicate(recent[-1]) else None

        try:
            return wait_until(settled, timeout=timeout, interval=0.25, what=what)
        except AssertionError as error:
            raise AssertionError("%s; sizes seen: %s" % (error, history[-5:])) from None

    # -- the screen's own places ----------------------------------------------------------------------------

    def unit(self):
        return self.size()[0] / 100.0

    def rect(self, name, u=None):
        box = MAIN_LAYOUT.get(name) or PANEL_LAYOUT[name]
        return to_pixels(box, u or self.unit())

    def click_on(self, name, u=None):
        """Clicks the middle of a named area of the main screen or of a panel."""
        box = MAIN_LAYOUT.get(name) or PANEL_LAYOUT[name]
        self.click(*centre_of(box, u or self.unit()))

    def shift_click_on(self, name, u=None):
        u = u or self.unit()
        box = MAIN_LAYOUT.get(name) or PANEL_LAYOUT[name]
        x, y, w, h = to_pixels(box, u)
        # The control and the caption below it, where Shift shows what a click will do.
        self.shift_click(*centre_of(box, u), watch=(x - int(2 * u), y, w + int(4 * u), h + int(5 * u)))

    def hover_on(self, name, u=None):
        box = MAIN_LAYOUT.get(name) or PANEL_LAYOUT[name]
        self.hover(*centre_of(box, u or self.unit()))

    def park_pointer(self, u=None):
        """Moves the pointer onto the main screen where it hovers no button."""
        self.hover(*centre_of(MAIN_LAYOUT["NEUTRAL"], u or self.unit()))

    def wait_selection(self, selected, name=None, timeout=10):
        """Parks the pointer and waits until exactly the formats in selected carry the selection outline."""
        self.park_pointer()
        u = self.unit()
        return self.wait_screen(lambda image: all(row_outlined(image, f, u) == (f in selected) for f in FORMATS),
                                timeout=timeout, what="selection outlines on exactly %s" % (sorted(selected),),
                                name=name)

    # -- input --------------------------------------------------------------------------------------------

    def xdotool(self, *args):
        self.desktop.run(["xdotool", *map(str, args)])

    def activate(self):
        """Gives the window keyboard focus through the window manager."""
        self.xdotool("windowactivate", "--sync", self.window)

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, int(x), int(y))

    def hover(self, x, y):
        # A neighbouring point first, so that the pointer really moves onto the target.
        self.move(x + 3, y + 3)
        self.move(x, y)

    def click(self, x, y, button=1):
        self.hover(x, y)
        self.xdotool("click", button)

    def shift_click(self, x, y, watch=None):
        """A click with Shift held; with a watched area, the click waits until Shift has changed what it shows
        there, as a person does, who sees the caption change before clicking (a busy machine may take a while
        to draw it)."""
        self.activate()
        self.hover(x, y)
        before = self.wait_screen(lambda image: True, what="the hovered control").crop(*watch) if watch else None
        self.xdotool("keydown", "shift")
        try:
            if before is not None:
                try:
                    wait_until(lambda: self.screenshot().crop(*watch).differing_pixels(before) > 10, timeout=5,
                               interval=0.05, what="Shift to change the caption")
                except AssertionError:
                    pass  # nothing changed: the test's own checks tell what the click then did
            time.sleep(0.2)
            self.xdotool("click", 1)
        finally:
            self.xdotool("keyup", "shift")

    def key(self, *keys):
        """Presses and releases keys (xdotool names such as Tab, shift+Tab, Return, space, Escape) one by one,
        with the window holding the keyboard focus."""
        self.activate()
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)

    def key_down(self, key):
        self.xdotool("keydown", key)

    def key_up(self, key):
        self.xdotool("keyup", key)

    def wheel(self, x, y, clicks):
        """Mouse-wheel steps over a point: positive scrolls down."""
        self.hover(x, y)
        button = 5 if clicks > 0 else 4
        for _ in range(abs(clicks)):
            self.xdotool("click", button)

    def alt_drag(self, from_xy, to_xy, button=3):
        """Alt + drag with a mouse button between two points in content coordinates (openbox: right = resize)."""
        self.activate()
        gx, gy = self.geometry()[:2]
        self.move(*from_xy)
        self.xdotool("keydown", "alt")
        try:
            self.xdotool("mousedown", button)
            steps = 8
            for i in range(1, steps + 1):
                x = from_xy[0] + (to_xy[0] - from_xy[0]) * i / steps
                y = from_xy[1] + (to_xy[1] - from_xy[1]) * i / steps
                self.xdotool("mousemove", int(gx + x), int(gy + y))
                time.sleep(0.05)
            self.xdotool("mouseup", button)
        finally:
            self.xdotool("keyup", "alt")

    def frame_extents(self):
        """(left, right, top, bottom) of the window manager's frame around the content."""
        out = self.desktop.run(["xprop", "-id", str(self.window), "_NET_FRAME_EXTENTS"])
        return tuple(int(v) for v in re.findall(r"-?\d+", out.split("=", 1)[1]))

    def drag_screen(self, from_xy, to_xy, steps=12, samples=None):
        """A left-button drag between two screen points, as a user pulls a window-manager edge; with a list
        as samples, the content size is recorded after every step."""
        self.activate()
        self.xdotool("mousemove", *map(int, from_xy))
        self.xdotool("mousedown", 1)
        try:
            for i in range(1, steps + 1):
                x = from_xy[0] + (to_xy[0] - from_xy[0]) * i / steps
                y = from_xy[1] + (to_xy[1] - from_xy[1]) * i / steps
                self.xdotool("mousemove", int(x), int(y))
                time.sleep(0.05)
                if samples is not None:
                    samples.append(self.size())
        finally:
            self.xdotool("mouseup", 1)

    def toggle_maximised(self):
        """The window manager's maximise (openbox's ToggleMaximize, bound to Alt+F10 here)."""
        self.activate()
        self.xdotool("key", "alt+F10")

    def close_via_window_manager(self):
        """The window manager's close (openbox's Close action on Alt+F4), which sends WM_DELETE_WINDOW."""
        self.activate()
        self.xdotool("key", "alt+F4")

    # -- screen -------------------------------------------------------------------------------------------

    def screenshot(self, name=None):
        """Grabs the content area; saves it as PNG in the test's folder when a name is given."""
        image = self.desktop.try_grab(self.window)
        if image is None:
            self.window = self._find_window()
            image = self.desktop.grab(self.window)
        if name:
            self.shots += 1
            image.save_png(self.desktop.screenshots / ("app%d-%02d-%s.png" % (self.index, self.shots, name)))
        return image

    def wait_screen(self, predicate, timeout=10, what="screen condition", name=None, settle=0.2):
        """Polls screenshots until predicate(image) holds on a picture that has not changed for settle seconds
        (so that a half-finished repaint does not count); saves the last one seen when named."""
        seen = {"image": None, "since": 0.0, "match": None}

        def check():
            image = self.screenshot()
            now = time.monotonic()
            if seen["image"] is None or seen["image"].data != image.data:
                seen["since"] = now
            seen["image"] = image
            if predicate(image) and now - seen["since"] >= settle:
                seen["match"] = image
                return True
            return False

        try:
            wait_until(check, timeout=timeout, interval=0.05, what=what)
        finally:
            last = seen["match"] or seen["image"]
            if name and last is not None:
                self.shots += 1
                last.save_png(self.desktop.screenshots / ("app%d-%02d-%s.png" % (self.index, self.shots, name)))
        return seen["match"]

    def wait_painted(self, timeout=20):
        """Waits for the first painted frame: the window holds more than one colour."""
        def painted(image):
            return image.bbox_not(image.pixel(image.width // 2, image.height - 1), 0) is not None

        self.wait_screen(painted, timeout=timeout, what="the first painted frame")

    # -- process ------------------------------------------------------------------------------------------

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %.0f s" % timeout)

    def kill(self):
        stop_process(self.process)
