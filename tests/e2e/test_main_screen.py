# The main screen as a user meets it: hover help, web links, the Shift caption, the result of a run, scaling.
import unittest
import zipfile

from harness import (DARK1, FORMATS, GREEN, IDLE_PILL, INSTALLED_FILL, LIGHT1, LIGHT2, NOT_INSTALLED_FILL, ORANGE,
                     EndToEndTest, bundle_path, close_to, payload_archive, product_config, row_fill, to_pixels,
                     top_bar_rows)


class MainScreenTest(EndToEndTest):
    def bundle(self, fmt):
        return bundle_path(self.home, fmt)

    def test_hovering_website_shows_its_help_and_leaving_empties_it(self):
        app = self.desktop.start_app()
        x, y, w, h = app.rect("HELP")

        def label(image):
            return image.crop(x, y - 2, w, h + 4)

        app.park_pointer()
        version = label(app.screenshot("before-hover")).bbox_not(DARK1)
        self.assertIsNotNone(version, "the help line starts with the installer's version")
        self.assertLess(version[2], 100, "the version is a short text")

        app.hover_on("WEBSITE")
        website = label(app.wait_screen(lambda image: (label(image).bbox_not(DARK1) or (0, 0, 0, 0))[2] > 250,
                                        what="a full help line under WEBSITE", name="website-hovered"))
        left, _, width, _ = website.bbox_not(DARK1)
        self.assertLess(abs(left + width / 2 - w / 2), 12, "the help line is centred")

        app.park_pointer()
        app.wait_screen(lambda image: label(image).is_uniform(DARK1), what="an empty help line after leaving",
                        name="left")

        app.hover_on("MANUAL")
        manual = label(app.wait_screen(lambda image: label(image).differing_pixels(website) > 50 and
                                       (label(image).bbox_not(DARK1) or (0, 0, 0, 0))[2] > 250,
                                       what="the MANUAL help line", name="manual-hovered"))
        self.assertGreater(manual.differing_pixels(website), 50, "each button has its own help text")

        # Straight from MANUAL onto SELECT ALL, which has no help text: leaving MANUAL empties the line.
        app.hover_on("SELECT_ALL")
        app.wait_screen(lambda image: label(image).is_uniform(DARK1), what="an empty help line over SELECT ALL",
                        name="select-all-hovered", settle=0.5)

    def test_website_and_manual_open_the_configured_addresses(self):
        config = product_config()
        app = self.desktop.start_app()
        app.click_on("WEBSITE")
        self.assertEqual(self.desktop.wait_for_calls("xdg-open", 1), [[config["websiteUrl"]]])
        app.click_on("MANUAL")
        self.assertEqual(self.desktop.wait_for_calls("xdg-open", 2),
                         [[config["websiteUrl"]], [config["manualUrl"]]])
        self.assertTrue(config["manualUrl"].startswith("https://") and "/manuals/" in config["manualUrl"])
        self.assertEqual(top_bar_rows(app.screenshot("after-links")), 6, "links open no panel")

    def test_a_program_named_like_a_link_in_the_working_folder_is_never_run(self):
        # JUCE's openDocument would run a file named like the link, relative to the working folder (the home
        # here), through a shell.
        config = product_config()
        marker = self.home / "planted-ran"
        for url in (config["websiteUrl"], config["manualUrl"]):
            planted = self.home / url.replace("//", "/")
            planted.parent.mkdir(parents=True, exist_ok=True)
            planted.write_text("#!/bin/sh\necho ran >> '%s'\n" % marker)
            planted.chmod(0o755)

        app = self.desktop.start_app()
        app.click_on("WEBSITE")
        app.click_on("MANUAL")
        self.assertEqual(self.desktop.wait_for_calls("xdg-open", 2), [[config["websiteUrl"]], [config["manualUrl"]]])
        self.assertFalse(marker.exists(), "a planted program was run")

    def test_holding_shift_changes_the_install_caption(self):
        app = self.desktop.start_app()
        u = app.unit()
        px, py, pw, ph = app.rect("INSTALL")
        caption_box = (px - 2 * int(u), py + ph, pw + 4 * int(u), int(5 * u))

        def caption(image):
            return image.crop(*caption_box)

        def pill(image):
            return image.crop(px, py, pw, ph)

        app.activate()
        app.park_pointer()
        before = app.screenshot("shift-up")
        self.assertIsNotNone(caption(before).bbox_not(DARK1), "a caption sits under the install pill")

        app.key_down("shift")
        try:
            held = app.wait_screen(lambda image: caption(image).differing_pixels(caption(before)) > 20,
                                   what="the caption to change while Shift is held", name="shift-held")
            self.assertEqual(pill(held).differing_pixels(pill(before)), 0, "the pill itself keeps its look")
            held_box, before_box = caption(held).bbox_not(DARK1), caption(before).bbox_not(DARK1)
            self.assertGreater(held_box[2], before_box[2], "UNINSTALL is wider than INSTALL")
        finally:
            app.key_up("shift")
        app.wait_screen(lambda image: caption(image).differing_pixels(caption(before)) == 0,
                        what="the caption to return after Shift is released", name="shift-released")

    def test_full_install_from_clicks_shows_success_and_hides_the_rows(self):
        (self.home / "Music" / "Veltrona").mkdir(parents=True)
        app = self.desktop.start_app()
        u = app.unit()
        app.click_on("SELECT_ALL")
        app.wait_selection(set(FORMATS), name="all-selected")
        app.click_on("INSTALL")

        # The headline row: a green check mark and "INSTALLED" in light text beside it, centred together.
        rx, ry, rw, rh = app.rect("RESULT")
        headline_box = (rx, ry, rw, int(12 * u))
        image = app.wait_screen(lambda im: im.crop(*headline_box).count(GREEN, 16) > 200, timeout=40,
                                what="the green check mark of the success state", name="success")
        for fmt in FORMATS:
            self.assertTrue(self.bundle(fmt).exists(), fmt)

        headline = image.crop(*headline_box)
        self.assertGreater(headline.count(LIGHT1, 24), 100)
        left, _, width, _ = headline.bbox_not(DARK1)
        self.assertLess(abs(left + width / 2 - rw / 2), 12)
        self.assertEqual(image.crop(rx, ry, rw, rh).count(ORANGE, 40), 0)

        # Below it one light line per format ("VST3: installed 2.3.0", ...), in table order.
        for index, fmt in enumerate(FORMATS):
            line = image.crop(*to_pixels((4, 42 + 5 * index, 92, 5), u))
            self.assertGreater(line.count(LIGHT2, 30), 30, fmt)

        # No format rows and no SELECT ALL: their places show the background.
        for fmt in ("VST3", "CLAP"):
            self.assertEqual(image.crop(*app.rect(fmt)).count(INSTALLED_FILL, 10), 0, fmt)
        lx, ly, _, lh = app.rect("LV2")
        self.assertTrue(image.crop(lx, ly, int(10 * u), lh).is_uniform(DARK1), "LV2 row")
        self.assertTrue(image.crop(*app.rect("SELECT_ALL")).is_uniform(DARK1), "SELECT ALL")

        # The pill stays as DONE, the way back: it answers the pointer, and shows its idle shade once parked.
        px, py, pw, ph = app.rect("INSTALL")
        app.park_pointer()
        app.wait_screen(lambda im: close_to(im.pixel(px + int(0.75 * u), py + ph // 2), IDLE_PILL, 6),
                        what="the DONE pill in its idle shade", name="done-idle")

    def test_run_with_an_unwritable_format_shows_the_failure_and_keeps_the_others(self):
        blocker = self.home / "not-a-folder"
        blocker.write_bytes(b"a plain file where the LV2 folder's parent should be")
        settings = self.home / "Music" / "Veltrona" / "PluginManagerSettings.txt"
        settings.parent.mkdir(parents=True)
        settings.write_text('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<Plugin_Manager_Settings '
                            'CLAP_Path="%s" VST3_Path="%s" LV2_Path="%s"/>\r\n'
                            % (self.home / ".clap", self.home / ".vst3", blocker / "lv2"))

        app = self.desktop.start_app()
        app.click_on("SELECT_ALL")
        app.wait_selection(set(FORMATS), name="all-selected")
        app.click_on("INSTALL")

        result_box = app.rect("RESULT")
        image = app.wait_screen(lambda im: im.crop(*result_box).count(ORANGE, 40) > 30, timeout=40,
                                what="the orange failure headline", name="failure")
        result = image.crop(*result_box)
        self.assertLess(result.count(GREEN, 16), 20, "no success icon after a failed run")
        self.assertLess(result.count(INSTALLED_FILL, 10), 10, "no format rows after the run")
        self.assertTrue(image.crop(*app.rect("SELECT_ALL")).is_uniform(DARK1))

        self.assertEqual(blocker.read_bytes(), b"a plain file where the LV2 folder's parent should be")
        for fmt in ("VST3", "CLAP"):
            with zipfile.ZipFile(payload_archive(fmt)) as archive:
                for entry in archive.infolist():
                    path = self.bundle(fmt).parent / entry.filename.rstrip("/")
                    if entry.is_dir():
                        self.assertTrue(path.is_dir(), path)
                    else:
                        self.assertEqual(path.read_bytes(), archive.read(entry), path)

    def test_resizing_to_900_scales_the_screen(self):
        app = self.desktop.start_app()
        app.click_on("CLAP")  # INSTALL is drawn as usual only with something to install
        app.wait_selection({"CLAP"})
        app.park_pointer()
        small = app.screenshot("600")
        self.assertEqual(top_bar_rows(small), 6)
        old_pill = app.rect("INSTALL", 6)
        old_sample = (old_pill[0] + 4, old_pill[1] + old_pill[3] // 2)
        self.assertTrue(close_to(small.pixel(*old_sample), IDLE_PILL, 6))

        app.resize(900, 900)
        app.wait_size(lambda size: size == (900, 900), what="a 900 x 900 content area")
        app.park_pointer()
        large = app.wait_screen(lambda image: image.width == 900 and top_bar_rows(image) == 9,
                                what="a 9-pixel top bar", name="900")

        px, py, pw, ph = app.rect("INSTALL", 9)
        self.assertEqual((px, py, pw, ph), (774, 662, 90, 90))
        self.assertTrue(close_to(large.pixel(px + 6, py + ph // 2), IDLE_PILL, 6), "the install pill moved")
        self.assertTrue(close_to(large.pixel(*old_sample), DARK1, 6), "nothing left at the old pill position")

        vx, vy, vw, vh = app.rect("VST3", 9)
        self.assertTrue(close_to(row_fill(large, "VST3", 9), NOT_INSTALLED_FILL, 6))
        self.assertTrue(close_to(large.pixel(vx + vw - 18, vy - 3), DARK1, 6), "row top at 30 u")
        self.assertTrue(close_to(large.pixel(vx + vw - 18, vy + 3), NOT_INSTALLED_FILL, 6), "row top at 30 u")

        # The buttons moved with the drawing: WEBSITE answers at its scaled place.
        app.click_on("WEBSITE", 9)
        self.assertEqual(len(self.desktop.wait_for_calls("xdg-open", 1)), 1)


if __name__ == "__main__":
    unittest.main()
