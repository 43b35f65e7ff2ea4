# Runs the real installer under Xvfb with openbox, a temporary HOME and logging stand-ins for xdg-open
# and zenity; drives it with xdotool and reads the screen straight from the X server. Python stdlib only.
import ctypes
import ctypes.util
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[2]
WINDOW_TITLE = "Veltrona Plugin Manager"

# Theme colours as the screen draws them.
DARK1 = (0x11, 0x11, 0x11)
DARK2 = (0x17, 0x17, 0x17)
LIGHT1 = (0xF5, 0xF5, 0xF5)
LIGHT2 = (0xAA, 0xA6, 0xA6)
GREEN = (0x86, 0xCF, 0x7A)
BLUE = (0x00, 0x94, 0xD8)
YELLOW = (0xD3, 0xC5, 0x5F)
ORANGE = (0xE0, 0x8A, 0x2A)


# Where things are, in layout units (u = content width / 100): (x, y, width, height).
MAIN_LAYOUT = {
    "EULA": (4, 74, 16, 4), "MANUAL": (4, 79, 16, 4), "WEBSITE": (21, 74, 16, 4),
    "SUPPORT": (21, 79, 16, 4), "SETTINGS": (38, 74, 16, 4), "CHANGES": (38, 79, 16, 4),
    "INSTALL": (86, 73.5, 10, 10), "SELECT_ALL": (77, 22, 19, 5),
    "VST3": (4, 30, 45, 10), "CLAP": (51, 30, 45, 10), "LV2": (4, 42, 45, 10),
    "HELP": (4, 90, 92, 3), "RESULT": (4, 28, 92, 38),
    "NEUTRAL": (70, 60, 1, 1),  # a spot on the main screen that is no button and carries no text
}
PANEL_LAYOUT = {
    "X": (88, 1.5, 8, 8), "CLOSE_MARK": (90, 3.5, 4, 4), "CONTENT": (4, 12, 92, 80),
    "DISCORD": (10, 15, 10, 10), "MAIL": (10, 35, 10, 10),
    "BROWSE0": (80, 16, 16, 5), "BROWSE1": (80, 22.5, 16, 5), "BROWSE2": (80, 29, 16, 5),
    "FIELD0": (22, 16, 56, 5), "FIELD1": (22, 22.5, 56, 5), "FIELD2": (22, 29, 56, 5),
}


def to_pixels(box, u):
    """A rectangle in layout units as whole pixels (rounded, halves to even)."""
    return tuple(int(round(v * u)) for v in box)


def centre_of(box, u):
    x, y, w, h = to_pixels(box, u)
    return x + w // 2, y + h // 2


def blend(colour, alpha, background=DARK1):
    """A palette colour drawn at the given alpha over the screen's background."""
    return tuple(round(c * alpha + b * (1.0 - alpha)) for c, b in zip(colour, background))


def close_to(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def top_bar_rows(image):
    """How many rows from the top the main screen's blue bar covers (0 while a panel covers the screen)."""
    x, rows = image.width // 2, 0
    while rows < image.height and close_to(image.pixel(x, rows), BLUE, 24):
        rows += 1
    return rows


# Row fills of the format pills (idle; hovered ones are more opaque).
NOT_INSTALLED_FILL = blend(LIGHT2, 0.35)
INSTALLED_FILL = blend(BLUE, 0.9)
NEEDS_UPDATE_FILL = blend(ORANGE, 0.9)
IDLE_PILL = blend(LIGHT2, 0.5)


def row_outlined(image, fmt, u):
    """Whether a format row carries the yellow selection outline along its top edge."""
    x, y, w, h = to_pixels(MAIN_LAYOUT[fmt], u)
    inset = int(2 * u)
    strip = image.crop(x + inset, y - int(u), w - 2 * inset, int(2 * u))
    return strip.count(YELLOW, 24) >= strip.width


def row_fill(image, fmt, u):
    """The fill colour of a format row, sampled where no text or icon is drawn."""
    x, y, w, h = to_pixels(MAIN_LAYOUT[fmt], u)
    return image.pixel(x + w - int(2 * u), y + h // 2)


def focus_ring_around(image, rect):
    """Whether the focus ring (light, just outside the control's rectangle x, y, w, h in pixels) is drawn on
    all four sides of it: one light pixel in a short band beyond the middle of each side."""
    x, y, w, h = rect
    u = image.width / 100.0
    near, far = max(1, int(0.15 * u)), int(0.9 * u) + 1
    sides = [[(x - d, y + h // 2) for d in range(near, far)], [(x + w - 1 + d, y + h // 2) for d in range(near, far)],
             [(x + w // 2, y - d) for d in range(near, far)], [(x + w // 2, y + h - 1 + d) for d in range(near, far)]]
    return all(any(0 <= px < image.width and 0 <= py < image.height and close_to(image.pixel(px, py), LIGHT1, 40)
                   for px, py in side) for side in sides)


def panel_covers(image, u):
    """Whether an overlay panel covers the main screen at unit u: no top bar, no corner dots, a close mark."""
    side = int(4 * u)
    top = image.crop(0, 0, image.width, max(1, int(0.8 * u)))  # above a focus ring round the close button
    corner = image.crop(image.width - side, image.height - side, side, side)
    x, y, w, h = to_pixels(PANEL_LAYOUT["CLOSE_MARK"], u)
    mark = image.crop(x - 1, y - 1, w + 2, h + 2)
    return top.is_uniform(DARK1) and corner.is_uniform(DARK1) and mark.count_not(DARK1) > 10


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


def product_config():
    """The product's fixed texts (addresses, names) as the build carries them."""
    text = (REPO_ROOT / "source" / "core" / "ProductConfig.h").read_text(encoding="utf-8")
    return dict(re.findall(r'\b(\w+)\s*=\s*"((?:[^"\\]|\\.)*)"\s*;', text))


FORMAT_FIELDS = ("name", "bundle_extension", "settings_key", "default_folder", "archive_file", "icon_file")


def format_table():
    """The formats as the program's own table lists them (source/core/Formats.h): name -> FORMAT_FIELDS, in order."""
    text = (REPO_ROOT / "source" / "core" / "Formats.h").read_text(encoding="utf-8")
    row = r"\{\s*" + r",\s*".join([r'"([^"]*)"'] * len(FORMAT_FIELDS)) + r"\s*\}"
    rows = re.findall(row, text[text.index("formatTable"):])
    assert rows, "no format rows in source/core/Formats.h"
    return {fields[0]: dict(zip(FORMAT_FIELDS, fields)) for fields in rows}


FORMAT_TABLE = format_table()
FORMATS = tuple(FORMAT_TABLE)


def install_folder(home, fmt):
    """A format's default install folder below a home folder."""
    return Path(home) / FORMAT_TABLE[fmt]["default_folder"]


def bundle_path(home, fmt):
    """Where the product's bundle of a format lies in the default install folder."""
    name = product_config()["productName"].replace(" ", "_", 1)
    return install_folder(home, fmt) / (name + FORMAT_TABLE[fmt]["bundle_extension"])


def payload_archive(fmt):
    """The zip archive that the build embeds for a format ("VST3", "CLAP", "LV2")."""
    folder = os.environ.get("VL_PAYLOAD_ARCHIVES") or str(Path(os.environ.get("VL_INSTALLER", ".")).parent / "payload")
    return Path(folder) / FORMAT_TABLE[fmt]["archive_file"]


class Image:
    """An RGB screenshot with the few queries the tests need."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        # P6 header: magic, width, height, maxval, each separated by whitespace (comments not produced here).
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not blob[pos:pos + 1].isspace():
                pos += 1
            fields.append(blob[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("unexpected screenshot format %r" % fields)
        width, height = int(fields[1]), int(fields[2])
        data = blob[pos + 1:pos + 1 + width * height * 3]
        if len(data) != width * height * 3:
            raise ValueError("short screenshot data")
        return Image(width, height, bytes(data))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        rows = [self.data[(row * self.width + x0) * 3:(row * self.width + x1) * 3] for row in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def channels(self):
        d = self.data
        return zip(d[0::3], d[1::3], d[2::3])

    def count(self, colour, tolerance=8):
        r, g, b, t = colour[0], colour[1], colour[2], tolerance
        return sum(1 for pr, pg, pb in self.channels() if -t <= pr - r <= t and -t <= pg - g <= t and -t <= pb - b <= t)

    def count_not(self, colour, tolerance=8):
        return self.width * self.height - self.count(colour, tolerance)

    def is_uniform(self, colour, tolerance=8):
        return self.count_not(colour, tolerance) == 0

    def bbox_not(self, colour, tolerance=8):
        """Bounding box (x, y, w, h) of the pixels that differ from colour, or None."""
        r, g, b, t = colour[0], colour[1], colour[2], tolerance
        hits = [i for i, (pr, pg, pb) in enumerate(self.channels())
                if not (-t <= pr - r <= t and -t <= pg - g <= t and -t <= pb - b <= t)]
        if not hits:
            return None
        xs = [i % self.width for i in hits]
        ys = [i // self.width for i in hits]
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def differing_pixels(self, other, tolerance=8):
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        a, b, t = self.data, other.data, tolerance
        return sum(1 for i in range(0, len(a), 3)
                   if abs(a[i] - b[i]) > t or abs(a[i + 1] - b[i + 1]) > t or abs(a[i + 2] - b[i + 2]) > t)

    def save_png(self, path):
        raw = b"".join(b"\x00" + self.data[row * self.width * 3:(row + 1) * self.width * 3]
                       for row in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
        Path(path).write_bytes(png)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _Grabber:
    """Reads a window's pixels straight from the X server (XGetImage): polling the screen stays cheap."""

    _error_handler = None

    def __init__(self, display):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        if _Grabber._error_handler is None:
            # Xlib's default handler ends the process on a protocol error (for example a vanished window).
            handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
            _Grabber._error_handler = handler_type(lambda display, event: 0)
            lib.XSetErrorHandler(_Grabber._error_handler)
        self.lib = lib
        self.display = lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display %s" % display)

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None

    def grab(self, window):
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.lib.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        ximage = self.lib.XGetImage(self.display, window, 0, 0, w.value, h.value, 0xFFFFFFFF, 2)  # ZPixmap
        if not ximage:
            return None
        try:
            im = ximage.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0 or im.red_mask != 0xFF0000 or im.blue_mask != 0xFF:
                raise RuntimeError("unexpected pixel layout of the X server")
            stride, width, height = im.bytes_per_line, im.width, im.height
            raw = ctypes.string_at(im.data, stride * height)
        finally:
            self.lib.XDestroyImage(ximage)
        if stride != width * 4:
            raw = b"".join(raw[row * stride:row * stride + width * 4] for row in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return Image(width, height, bytes(rgb))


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


def _run(args, env, timeout=10, check=True):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace")


def _stop(process, grace=3.0):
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
            _stop(helper)
            if helper.stdout:
                helper.stdout.close()
        self.helpers = []
        if self.grabber:
            self.grabber.close()
        self.grabber = None
        _stop(self.wm)
        _stop(self.xvfb)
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
            out = _run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env(), check=False)
            return "window id" in out

        wait_until(managing, timeout=15, what="openbox to manage the screen")

        # openbox announces itself before it is ready for new windows, and a window mapped in between can
        # be lost (seen on a cold first start): wait until it has framed a probe window.
        probe = subprocess.Popen(["xmessage", "-title", "vl-wm-probe", "probe"], env=self.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def framed():
                out = _run(["xprop", "-name", "vl-wm-probe", "_NET_FRAME_EXTENTS"], self.env(), check=False)
                return "=" in out

            wait_until(framed, timeout=120, what="openbox to frame a probe window")
        finally:
            _stop(probe)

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
        return _run(args, self.env(env), timeout=timeout, check=check)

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
                self.grabber = _Grabber(self.display)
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
        app = App(self, args, env)
        self.apps.append(app)
        return app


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
        box = MAIN_LAYOUT.get(name) or PANEL_LAYOUT[name]
        self.shift_click(*centre_of(box, u or self.unit()))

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

    def shift_click(self, x, y):
        self.activate()
        self.hover(x, y)
        self.xdotool("keydown", "shift")
        try:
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
        _stop(self.process)


class EndToEndTest(unittest.TestCase):
    """Base class: self.desktop is a fresh Desktop per test, cleaned up even when the test fails."""

    SCREEN = "1280x1024"  # the X screen's size

    def setUp(self):
        name = "%s.%s" % (type(self).__name__, self._testMethodName)
        self.desktop = Desktop(name, self.SCREEN)
        self.desktop.__enter__()
        self.addCleanup(self.desktop.close)

    @property
    def home(self):
        return self.desktop.home
