# Reading the screen: a window's pixels straight from the X server, and the queries the tests ask of a
# picture (colours, regions, the main screen's rows and the panels' frame).
import ctypes
import ctypes.util
import struct
import zlib
from pathlib import Path

from screen_facts import BLUE, DARK1, LIGHT1, LIGHT2, MAIN_LAYOUT, ORANGE, PANEL_LAYOUT, YELLOW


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


def caption_width(image, install_rect, u):
    """The width of the caption beneath the install pill (INSTALL < UNINSTALL < UNINSTALL?), read below where
    a focus ring round the pill would lie; 0 without one."""
    x, y, w, h = install_rect
    box = image.crop(x - int(2 * u), y + h + int(u) + 1, w + int(4 * u), int(3 * u)).bbox_not(
        image.pixel(0, image.height // 2), 40)
    return box[2] if box else 0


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


class Grabber:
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
        if Grabber._error_handler is None:
            # Xlib's default handler ends the process on a protocol error (for example a vanished window).
            handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
            Grabber._error_handler = handler_type(lambda display, event: 0)
            lib.XSetErrorHandler(Grabber._error_handler)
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
