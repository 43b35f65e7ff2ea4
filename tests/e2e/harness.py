# The end-to-end tests' entry point: the real installer under Xvfb with openbox, a temporary HOME and
# logging stand-ins for xdg-open and zenity, driven with xdotool and read straight from the X server.
# Python stdlib only. The parts: screen_facts (the build's screen.json), screen_grab (pixels and queries on
# them), desktop (Xvfb, openbox, stand-ins) and app_driver (the program and its input).
import unittest

from app_driver import WINDOW_TITLE, App  # noqa: F401
from desktop import Desktop, wait_until  # noqa: F401
from screen_facts import (BLUE, DARK1, DARK2, FORMAT_TABLE, FORMATS, GREEN, LIGHT1, LIGHT2, MAIN_LAYOUT,  # noqa: F401
                          ORANGE, PANEL_LAYOUT, REPO_ROOT, YELLOW, bundle_path, install_folder, payload_archive,
                          product_config)
from screen_grab import (IDLE_PILL, INSTALLED_FILL, NEEDS_UPDATE_FILL, NOT_INSTALLED_FILL, Image,  # noqa: F401
                         blend, caption_width, centre_of, close_to, focus_ring_around, panel_covers, row_fill,
                         row_outlined, to_pixels, top_bar_rows)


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
