# The keyboard: Tab's reading order and focus ring, Return and Space pressing like a click, Escape closing
# panels, panels keeping the keys to themselves, Shift+Return on INSTALL, and a Shift released elsewhere.
import subprocess
import time
import unittest

from harness import (GREEN, IDLE_PILL, NOT_INSTALLED_FILL, EndToEndTest, close_to, focus_ring_around, panel_covers,
                     row_fill, row_outlined, top_bar_rows, wait_until)

READING_ORDER = ("SELECT_ALL", "VST3", "CLAP", "LV2", "EULA", "WEBSITE", "SETTINGS", "INSTALL", "MANUAL", "SUPPORT",
                 "CHANGES")
FORMATS = ("VST3", "CLAP", "LV2")


class KeyboardTest(EndToEndTest):
    def start(self):
        app = self.desktop.start_app()
        app.click_on("NEUTRAL")  # the screen itself takes the focus; no ring after a click
        return app

    def wait_ring(self, app, name, what=None):
        rect = app.rect(name)
        return app.wait_screen(lambda image: focus_ring_around(image, rect), what=what or "the focus ring on " + name)

    def ring_owner(self, app, image, names):
        return [name for name in names if focus_ring_around(image, app.rect(name))]

    def tab_to(self, app, name):
        app.key(*["Tab"] * (READING_ORDER.index(name) + 1))
        self.wait_ring(app, name)

    def ring_to(self, app, name, key, presses):
        """Moves the ring to a control with a key typed several times at once. On a busy machine a press can be
        lost; it is made up one at a time (the walk itself is checked by the reading-order test)."""
        app.xdotool("key", "--clearmodifiers", *[key] * presses)
        for _ in READING_ORDER:
            try:
                return app.wait_screen(lambda image: focus_ring_around(image, app.rect(name)), timeout=2,
                                       what="the focus ring on " + name)
            except AssertionError:
                app.xdotool("key", "--clearmodifiers", key)
        return self.wait_ring(app, name)

    def test_tab_walks_the_visible_controls_in_reading_order_with_a_ring_that_a_click_hides(self):
        app = self.desktop.start_app()
        app.key("Tab")
        self.wait_ring(app, "SELECT_ALL", "the first Tab, before any click, to reach the first control")

        app.click_on("NEUTRAL")
        self.assertEqual(self.ring_owner(app, app.screenshot("clicked"), READING_ORDER), [],
                         "a mouse click shows no focus ring")

        for name in READING_ORDER:
            app.key("Tab")
            image = self.wait_ring(app, name)
            self.assertEqual(self.ring_owner(app, image, READING_ORDER), [name])
        app.screenshot("ring-on-changes")

        app.key("Tab")
        self.wait_ring(app, "SELECT_ALL", "Tab to wrap round to the first control")
        app.key("shift+Tab", "shift+Tab")
        self.wait_ring(app, "SUPPORT", "Shift+Tab to walk backwards")

        app.click_on("NEUTRAL")
        app.wait_screen(lambda image: not self.ring_owner(app, image, READING_ORDER), what="the ring to hide on a click",
                        name="ring-hidden")

    def test_keyboard_focus_shows_the_help_line_that_hovering_shows(self):
        (self.home / ".vst3").mkdir()
        (self.home / ".vst3" / "Quillon.vst3").mkdir()
        app = self.start()
        help_box = app.rect("HELP")

        for name in ("VST3", "WEBSITE"):
            with self.subTest(name=name):
                app.click_on("NEUTRAL")
                app.park_pointer()
                before = app.screenshot(name + "-before").crop(*help_box)
                self.tab_to(app, name)
                focused = app.wait_screen(lambda image: image.crop(*help_box).differing_pixels(before) > 20,
                                          what="the help line of the focused " + name, name=name + "-focused")
                app.hover_on(name)
                app.wait_screen(lambda image: image.crop(*help_box).data == focused.crop(*help_box).data,
                                what="the same help line on hovering " + name, name=name + "-hovered")
                app.park_pointer()

    def test_return_and_space_press_and_release_like_a_click(self):
        app = self.start()
        u = app.unit()

        # SELECT ALL by Space: green while pressed, then idle again with every format selected.
        app.key("Tab")
        self.wait_ring(app, "SELECT_ALL")
        x, y, w, h = app.rect("SELECT_ALL")
        app.key("space")
        looks = []
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            looks.append(app.screenshot().pixel(x + w - int(u), y + h // 2))
        self.assertTrue(any(close_to(c, GREEN, 16) for c in looks), "SELECT ALL never looked pressed: %s" % looks[:5])
        image = app.wait_screen(lambda image: all(row_outlined(image, f, u) for f in FORMATS) and
                                not close_to(image.pixel(x + w - int(u), y + h // 2), GREEN, 40),
                                what="all formats selected and SELECT ALL released", name="space-on-select-all")

        # VST3 by Return: deselected, and its row back to the idle fill (neither pressed nor hovered).
        app.key("Tab")
        self.wait_ring(app, "VST3")
        app.key("Return")
        image = app.wait_screen(lambda image: not row_outlined(image, "VST3", u) and row_outlined(image, "CLAP", u),
                                what="VST3 deselected by Return", name="return-on-vst3")
        time.sleep(0.5)
        image = app.screenshot("vst3-released")
        self.assertTrue(close_to(row_fill(image, "VST3", u), NOT_INSTALLED_FILL, 6), row_fill(image, "VST3", u))

    def test_a_panel_keeps_focus_and_keys_to_itself_and_escape_closes_it(self):
        app = self.start()
        app.click_on("SELECT_ALL")
        app.wait_selection(set(FORMATS))
        u = app.unit()

        app.click_on("EULA")
        app.wait_screen(lambda image: panel_covers(image, u), what="the licence panel")
        app.click(50 * u, 96 * u)  # the panel's margin
        for _ in range(8):
            app.key("Tab")
            image = app.wait_screen(lambda image: self.ring_owner(app, image, ("X", "CONTENT")),
                                    what="the ring on one of the panel's own controls")
            self.assertEqual(self.ring_owner(app, image, READING_ORDER), [], "nothing beneath the panel takes focus")
            if self.ring_owner(app, image, ("CONTENT",)):
                app.key("Return", "space", "shift+Return")
        app.screenshot("licence-after-keys")
        time.sleep(0.5)
        self.assertTrue(panel_covers(app.screenshot(), u), "keys on the licence text leave the panel open")
        for folder in (".vst3", ".clap", ".lv2"):
            self.assertFalse((self.home / folder).exists(), "nothing was installed behind the panel")

        app.key("Escape")
        app.wait_screen(lambda image: top_bar_rows(image) == round(u), what="Escape to close the licence")

        # Every panel opened from the keyboard closes with Escape and gives the focus back to its button.
        for name in ("EULA", "SETTINGS", "SUPPORT", "CHANGES"):
            with self.subTest(panel=name):
                app.click_on("NEUTRAL")
                self.tab_to(app, name)
                app.key("Return")
                app.wait_screen(lambda image: panel_covers(image, u), what="the %s panel" % name)
                app.key("Tab")
                app.key("Escape")
                self.wait_ring(app, name, "the %s panel to close and its button to hold the focus again" % name)

    def test_shift_return_uninstalls_only_under_an_uninstall_caption(self):
        (self.home / ".clap").mkdir()
        bundle = self.home / ".clap" / "Quillon.clap"
        bundle.write_bytes(b"an older CLAP build")

        # Return alone installs the preselected format.
        app = self.start()
        self.tab_to(app, "INSTALL")
        app.key("Return")
        wait_until(lambda: bundle.is_file() and bundle.read_bytes() != b"an older CLAP build", timeout=30,
                   what="CLAP to be installed by Return")
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(), 0)

        # Shift held until the caption reads UNINSTALL, then Return: the bundle goes.
        app = self.start()
        u = app.unit()
        self.tab_to(app, "INSTALL")
        x, y, w, h = app.rect("INSTALL")
        caption = (x - int(2 * u), y + h + int(u) + 1, w + int(4 * u), int(3 * u))  # below the focus ring

        def caption_width(image):
            box = image.crop(*caption).bbox_not(image.pixel(0, image.height // 2), 40)
            return box[2] if box else 0

        install_width = caption_width(app.screenshot("install-caption"))
        app.key_down("shift")
        try:
            app.wait_screen(lambda image: caption_width(image) > install_width, what="the caption to read UNINSTALL",
                            name="uninstall-caption")
            app.xdotool("key", "Return")
        finally:
            app.key_up("shift")

        # It only asks: UNINSTALL? stays with Shift released, the bundle with it; a second Return confirms.
        app.wait_screen(lambda image: caption_width(image) > install_width + 2 * u, what="the pill to ask UNINSTALL?",
                        name="uninstall-asked")
        self.assertTrue(bundle.exists(), "an uninstall waits for its confirmation")
        app.key("Return")
        wait_until(lambda: not bundle.exists(), timeout=30, what="the CLAP bundle to be removed")

    def test_shift_return_typed_at_once_on_the_pill_does_the_same_every_time_and_never_uninstalls(self):
        # Shift and Return together, as one chord: the pill never read UNINSTALL when it was pressed.
        (self.home / ".clap").mkdir()
        bundle = self.home / ".clap" / "Quillon.clap"
        bundle.write_bytes(b"an older CLAP build")
        app = self.start()
        u = app.unit()
        self.tab_to(app, "INSTALL")
        x, y, w, h = app.rect("INSTALL")
        caption = (x - int(2 * u), y + h + int(u) + 1, w + int(4 * u), int(3 * u))  # below the focus ring
        result = app.rect("RESULT")

        def outcome(image):
            if image.crop(*result).count(GREEN, 16) > 200:
                return "installed"
            box = image.crop(*caption).bbox_not(image.pixel(0, image.height // 2), 40)
            return "asked" if box and box[2] > install_width + 2 * u else None

        image = app.screenshot()
        install_width = image.crop(*caption).bbox_not(image.pixel(0, image.height // 2), 40)[2]
        outcomes = []
        for trial in range(20):
            app.activate()
            app.xdotool("key", "shift+Return")
            seen = app.wait_screen(outcome, timeout=30, what="the outcome of shift+Return %d" % trial, settle=0.05)
            outcomes.append(outcome(seen))
            self.assertTrue(bundle.is_file(), "shift+Return %d removed the bundle" % trial)
            if outcomes[-1] == "installed":
                # DONE, then CLAP selected again and the focus back on the pill.
                time.sleep(0.35)
                app.key("Return")
                app.wait_screen(lambda image: outcome(image) is None, what="DONE to lead back to the formats",
                                name="formats-%d" % trial)
                time.sleep(0.35)  # the formats, just shown again, take no press for 300 ms
                self.ring_to(app, "CLAP", "shift+Tab", 5)
                app.xdotool("key", "--clearmodifiers", "Return")
                app.wait_screen(lambda image: row_outlined(image, "CLAP", u), what="CLAP selected again",
                                name="reselected-%d" % trial)
                self.ring_to(app, "INSTALL", "Tab", 5)
            else:
                app.key("Escape")
                app.wait_screen(lambda image: outcome(image) is None, what="the question to be withdrawn")
        app.screenshot("after-twenty")
        self.assertEqual(set(outcomes), {"installed"}, outcomes)

    def test_a_shift_released_in_another_window_never_uninstalls(self):
        # Shift pressed in the window and released while another window has the keyboard: the caption reads
        # INSTALL again once the window is back, and neither a click nor Return on INSTALL uninstalls.
        (self.home / ".clap").mkdir()
        bundle = self.home / ".clap" / "Quillon.clap"

        for gesture in ("click", "Return"):
            with self.subTest(gesture=gesture):
                bundle.write_bytes(b"an older CLAP build")
                app = self.start()
                u = app.unit()
                if gesture == "Return":
                    self.tab_to(app, "INSTALL")
                x, y, w, h = app.rect("INSTALL")
                caption = (x - int(2 * u), y + h + int(u) + 1, w + int(4 * u), int(3 * u))  # below the focus ring

                def caption_width(image):
                    box = image.crop(*caption).bbox_not(image.pixel(0, image.height // 2), 40)
                    return box[2] if box else 0

                install_width = caption_width(app.screenshot())
                other = subprocess.Popen(["xmessage", "-title", "vl-other-" + gesture, "another window"],
                                         env=self.desktop.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.desktop.helpers.append(other)
                other_window = self.desktop.run(["xdotool", "search", "--sync", "--name", "^vl-other-%s$" % gesture])
                app.activate()
                app.key_down("shift")
                try:
                    app.wait_screen(lambda image: caption_width(image) > install_width,
                                    what="the caption to read UNINSTALL", name=gesture + "-uninstall-caption")
                    app.xdotool("windowactivate", "--sync", other_window.split()[0])
                finally:
                    app.key_up("shift")  # heard by the other window only

                app.activate()
                app.wait_screen(lambda image: caption_width(image) == install_width,
                                what="the caption to read INSTALL again", name=gesture + "-back")
                if gesture == "click":
                    app.click_on("INSTALL")
                else:
                    app.key("Return")
                wait_until(lambda: bundle.is_file() and bundle.read_bytes() != b"an older CLAP build", timeout=30,
                           what="CLAP to be installed anew by the %s" % gesture)
                app.close_via_window_manager()
                self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
