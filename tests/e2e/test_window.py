# The main window under a real window manager: initial size, square resizing, closing.
import time
import unittest

from harness import DARK1, WINDOW_TITLE, EndToEndTest, top_bar_rows


class WindowTest(EndToEndTest):
    def test_window_maps_with_a_600_square_content_area(self):
        app = self.desktop.start_app()
        app.screenshot("mapped")
        self.assertEqual(app.size(), (600, 600))
        self.assertIsNone(app.process.poll(), "the program must keep running after showing its window")

    def test_a_second_window_opens_apart_from_the_first(self):
        first = self.desktop.start_app()
        second = self.desktop.start_app()
        second.screenshot("second")
        (x1, y1, _, _), (x2, y2, _, _) = first.geometry(), second.geometry()
        self.assertGreaterEqual(min(abs(x2 - x1), abs(y2 - y1)), 24,
                                "the windows opened at (%d, %d) and (%d, %d)" % (x1, y1, x2, y2))

    def test_window_stays_square_when_the_window_manager_resizes_it(self):
        app = self.desktop.start_app()
        # Configure requests that openbox passes on: square and lopsided ones.
        for requested in ((800, 800), (700, 900), (960, 660), (640, 640)):
            before = app.size()
            app.resize(*requested)
            width, height = app.wait_size(lambda size: size != before, what="a new size after asking for %dx%d"
                                          % requested)
            app.screenshot("resized-%dx%d" % requested)
            self.assertEqual(width, height, "asked the window manager for %dx%d: the content area became %dx%d"
                             % (requested + (width, height)))
            self.assertIn(width, range(min(requested) - 1, max(requested) + 2))

        # An interactive resize by the user (Alt + right drag at the bottom-right corner), pulled wider than high.
        before = app.size()
        w, h = before
        app.alt_drag((w - 4, h - 4), (w + 200, h + 60))
        width, height = app.wait_size(lambda size: size != before, what="a new size after dragging the corner")
        app.screenshot("dragged")
        self.assertEqual(width, height, "dragged the corner by (+200, +60): the content area became %dx%d"
                         % (width, height))
        self.assertGreater(width, w)

    def test_the_window_never_shrinks_below_360(self):
        app = self.desktop.start_app()
        before = app.size()
        app.resize(200, 200)
        width, height = app.wait_size(lambda size: size != before, what="a new size after asking for 200x200")
        app.screenshot("smallest")
        self.assertEqual((width, height), (360, 360))

    def drag_and_settle(self, app, start, delta, expected, what):
        samples = []
        app.drag_screen(start, (start[0] + delta[0], start[1] + delta[1]), samples=samples)
        size = app.wait_size(lambda size: size == (expected, expected), what="a %d square after %s" % (expected, what))
        app.screenshot(what.replace(" ", "-"))
        # The side that grows never shrinks back on the way, nor after the release.
        grown = [max(s) for s in samples]
        self.assertEqual(grown, sorted(grown), "sizes seen during %s: %s" % (what, samples))
        time.sleep(1.0)
        self.assertEqual(app.size(), size, "the size after %s stays" % what)

    def test_window_manager_edge_and_corner_drags_give_squares_that_stay(self):
        app = self.desktop.start_app()
        x, y, w, h = app.geometry()
        left, right, top, bottom = app.frame_extents()
        self.assertEqual((w, h), (600, 600))

        self.drag_and_settle(app, (x + w // 2, y + h + bottom // 2), (0, 120), 720, "a bottom edge drag")

        x, y, w, h = app.geometry()
        self.drag_and_settle(app, (x + w + right // 2, y + h // 2), (-100, 0), 620, "a right edge drag")

        x, y, w, h = app.geometry()
        self.drag_and_settle(app, (x + w + right - 1, y + h + bottom - 1), (180, 60), 800, "a corner drag")

    def test_the_corner_dots_are_a_square_resize_grip(self):
        app = self.desktop.start_app()
        x, y, w, h = app.geometry()
        u = app.unit()
        self.drag_and_settle(app, (x + w - 1.5 * u, y + h - 1.5 * u), (100, 40), 700, "a drag on the corner dots")

    def test_a_maximised_window_shows_the_background_around_the_centred_square(self):
        app = self.desktop.start_app()
        app.toggle_maximised()
        width, height = app.wait_size(lambda size: size[0] > 1000, what="the maximised size")
        image = app.wait_screen(lambda image: top_bar_rows(image) > 0, what="the maximised screen", name="maximised")
        side = min(width, height)
        left = (width - side) // 2
        self.assertGreater(width - side, 100, "the maximised window is wider than tall")
        self.assertTrue(image.crop(0, 0, left, height).is_uniform(DARK1, 2), "the band left of the content")
        self.assertTrue(image.crop(left + side, 0, width - left - side, height).is_uniform(DARK1, 2),
                        "the band right of the content")
        bar = image.crop(0, 0, width, 1).bbox_not(DARK1, 8)
        self.assertEqual((bar[0], bar[2]), (left, side), "the top bar spans exactly the centred square")

        time.sleep(1.0)
        self.assertEqual(app.size(), (width, height), "the maximised size is kept, not squared")
        app.toggle_maximised()
        app.wait_size(lambda size: size == (600, 600), what="the square size back after un-maximising")

    def test_every_launch_is_an_independent_instance(self):
        first = self.desktop.start_app()
        second = self.desktop.start_app()
        self.assertNotEqual(first.window, second.window)
        self.assertEqual(second.size(), (600, 600))
        second.screenshot("second-instance")

        first.close_via_window_manager()
        self.assertEqual(first.wait_exit(timeout=10), 0)
        self.assertIsNone(second.process.poll(), "closing one instance leaves the other running")
        second.close_via_window_manager()
        self.assertEqual(second.wait_exit(timeout=10), 0)

    def test_closing_through_the_window_manager_ends_the_process(self):
        app = self.desktop.start_app()
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(timeout=10), 0)
        self.assertEqual(self.desktop.run(["xdotool", "search", "--name", "^%s$" % WINDOW_TITLE], check=False).strip(), "",
                         "no window of the program may remain")

    def test_closing_while_a_panel_is_open_ends_the_process(self):
        app = self.desktop.start_app()
        app.click_on("EULA")
        app.wait_screen(lambda image: top_bar_rows(image) == 0, what="the licence panel to cover the top bar",
                        name="licence-open")
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(timeout=10), 0)


class DesktopScaleTest(EndToEndTest):
    SCREEN = "1600x1400"

    def opening_size(self, resources=None):
        if resources:
            self.desktop.set_resources(resources)
        app = self.desktop.start_app()
        size = app.wait_size(lambda size: True, what="the opening size")
        app.screenshot("opened-%dx%d" % size)
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(), 0)
        return size

    def test_the_opening_size_follows_xft_dpi(self):
        for resources, side in ((None, 600), ("Xft.dpi: 96", 600), ("Xft.dpi: 144", 900), ("Xft.dpi: 192", 1200)):
            with self.subTest(resources=resources):
                self.assertEqual(self.opening_size(resources), (side, side))

    def test_an_explicit_xsettings_scale_wins_over_xft_dpi(self):
        self.desktop.set_xsettings_scale(1)
        self.assertEqual(self.opening_size("Xft.dpi: 192"), (600, 600))


class SmallScreenScaleTest(EndToEndTest):
    SCREEN = "1024x768"

    def test_a_scaled_window_never_opens_larger_than_the_work_area(self):
        self.desktop.set_resources("Xft.dpi: 192")
        app = self.desktop.start_app()
        x, y, width, height = app.geometry()
        left, right, top, bottom = app.frame_extents()
        app.screenshot("opened")
        self.assertEqual(width, height)
        self.assertGreater(width, 600, "still scaled as far as the screen allows")
        self.assertGreaterEqual(y - top, 0)
        self.assertGreaterEqual(x - left, 0)
        self.assertLessEqual(y + height + bottom, 768, "the frame fits the screen's height")
        self.assertLessEqual(x + width + right, 1024)


if __name__ == "__main__":
    unittest.main()
