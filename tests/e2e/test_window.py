# The main window under a real window manager: initial size, square resizing, closing.
import unittest

from harness import EndToEndTest, top_bar_rows


class WindowTest(EndToEndTest):
    def test_window_maps_with_a_600_square_content_area(self):
        app = self.desktop.start_app()
        app.screenshot("mapped")
        self.assertEqual(app.size(), (600, 600))
        self.assertIsNone(app.process.poll(), "the program must keep running after showing its window")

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
        self.assertEqual(self.desktop.run(["xdotool", "search", "--name", "^vl_installer$"], check=False).strip(), "",
                         "no window of the program may remain")

    def test_closing_while_a_panel_is_open_ends_the_process(self):
        app = self.desktop.start_app()
        app.click_on("EULA")
        app.wait_screen(lambda image: top_bar_rows(image) == 0, what="the licence panel to cover the top bar",
                        name="licence-open")
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
