# A minimal XSETTINGS manager for the tests: owns _XSETTINGS_S0 and publishes one integer setting,
# Gdk/WindowScalingFactor, until it is ended. Usage: xsettings_owner.py FACTOR (DISPLAY from the environment).
import ctypes
import ctypes.util
import struct
import sys
import time


def settings_property(factor):
    name = b"Gdk/WindowScalingFactor"
    padded = name + b"\0" * (-len(name) % 4)
    # Byte order LSBFirst, serial, one setting: type 0 (integer), name, last-change serial, value.
    return struct.pack("<B3xII", 0, 0, 1) + struct.pack("<BxH", 0, len(name)) + padded + struct.pack("<Ii", 0, factor)


def main():
    factor = int(sys.argv[1])
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
        [ctypes.c_ulong] * 2
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    atom = x.XInternAtom(display, b"_XSETTINGS_SETTINGS", 0)
    data = settings_property(factor)
    x.XChangeProperty(display, window, atom, atom, 8, 0, data, len(data))  # PropModeReplace
    x.XSetSelectionOwner(display, x.XInternAtom(display, b"_XSETTINGS_S0", 0), window, 0)  # CurrentTime
    x.XSync(display, 0)
    print("ready", flush=True)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
