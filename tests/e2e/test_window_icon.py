# The window carries the application icon that taskbars and window switchers show (_NET_WM_ICON).
import unittest

from harness import EndToEndTest, wait_until


class WindowIconTest(EndToEndTest):
    def test_window_carries_the_application_icon(self):
        app = self.desktop.start_app()

        # One decimal number per CARDINAL: width, height, then the ARGB pixels row by row (xprop reads only
        # 250 000 bytes of a property unless told more). The icon follows the first frame.
        def icon():
            out = self.desktop.run(["xprop", "-id", str(app.window), "-len", "4000000", "-f", "_NET_WM_ICON",
                                    "32c", " = $0+\\n", "_NET_WM_ICON"])
            return out if " = " in out else None

        out = wait_until(icon, what="the window's _NET_WM_ICON")
        values = [int(v) for v in out.split(" = ", 1)[1].replace(",", " ").split()]
        width, height, pixels = values[0], values[1], values[2:]
        self.assertEqual((width, height), (256, 256))
        self.assertEqual(len(pixels), width * height)

        def argb(x, y):
            return pixels[y * width + x]

        # The drawing: transparent margin, opaque ground, white disc, the arrow's dark shaft.
        self.assertEqual(argb(128, 3) >> 24, 0)
        self.assertEqual(argb(128, 18) >> 24, 0xFF)
        self.assertEqual(argb(128, 90), 0xFFFFFFFF)
        self.assertLess((argb(128, 126) >> 16) & 0xFF, 100)


if __name__ == "__main__":
    unittest.main()
