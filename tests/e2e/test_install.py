# The settings file, the start-up selection, and installing and uninstalling from clicks.
import html
import re
import time
import unittest
import zipfile

from harness import (DARK1, FORMATS, GREEN, IDLE_PILL, INSTALLED_FILL, LIGHT2, NEEDS_UPDATE_FILL, NOT_INSTALLED_FILL,
                     ORANGE, REPO_ROOT, EndToEndTest, bundle_path, caption_width, close_to, install_folder,
                     payload_archive, row_fill, row_outlined, to_pixels, wait_until)

NOTE = ("These are the paths that all Veltrona installers will use for their respective formats. Edit them to "
        "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own risk; "
        "follow the naming and separator conventions exactly as you see them, or you could end up with unintended "
        "consequences. If you delete this file, the next time you run the Plugin Manager for any VL product, a new "
        "one with the default locations will be written.")


def settings_attributes(raw):
    """Attribute names and values of the settings file's root element, in file order."""
    text = raw.decode("ascii")
    element = re.search(r"<Plugin_Manager_Settings\b(.*?)/>", text, re.S)
    assert element, "no Plugin_Manager_Settings element in:\n" + text
    return [(name, html.unescape(value)) for name, value in re.findall(r'\s([^\s=]+)="([^"]*)"', element.group(1))]


def lv2_plugin_uri():
    manifest = (REPO_ROOT / "payload" / "lv2" / "Quillon.lv2" / "manifest.ttl.in").read_text()
    return re.search(r"<([^>]+)>\s+a\s+lv2:Plugin", manifest).group(1)


def headline_box(result_rect, u):
    rx, ry, rw, _ = result_rect
    return (rx, ry, rw, int(12 * u))


def headline_width(image, result_rect, u):
    """Width of what the result's headline row shows (the check mark and the words)."""
    box = image.crop(*headline_box(result_rect, u)).bbox_not(DARK1)
    return box[2] if box else 0


def outcome_line(image, index, u):
    """The index-th outcome line below the headline: (orange pixels, whether light text is there)."""
    line = image.crop(*to_pixels((4, 42 + 5 * index, 92, 5), u))
    return line.count(ORANGE, 30), line.count(LIGHT2, 30) > 30


class InstallTest(EndToEndTest):
    def bundle(self, fmt):
        return bundle_path(self.home, fmt)

    def assert_bundle_matches_archive(self, fmt):
        """The installed bundle holds exactly the entries of the embedded archive, byte for byte."""
        folder = install_folder(self.home, fmt)
        with zipfile.ZipFile(payload_archive(fmt)) as archive:
            expected = set()
            for entry in archive.infolist():
                path = folder / entry.filename.rstrip("/")
                expected.add(path)
                if entry.is_dir():
                    self.assertTrue(path.is_dir(), path)
                else:
                    self.assertTrue(path.is_file(), path)
                    self.assertEqual(path.read_bytes(), archive.read(entry), path)
        bundle = self.bundle(fmt)
        present = {bundle} | set(bundle.rglob("*")) if bundle.is_dir() else {bundle}
        self.assertEqual(present, expected, "files besides the archive's in " + str(bundle))

    def lv2ls(self):
        return self.desktop.run(["lv2ls"], env={"LV2_PATH": str(self.home / ".lv2")}).split()

    def test_first_start_writes_the_default_settings_file(self):
        settings_folder = self.home / "Music" / "Veltrona"
        settings_folder.mkdir(parents=True)
        settings = settings_folder / "PluginManagerSettings.txt"

        app = self.desktop.start_app()
        raw = wait_until(lambda: settings.exists() and settings.read_bytes(), what="the settings file")
        app.screenshot("first-start")

        self.assertTrue(raw.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<Plugin_Manager_Settings '), raw)
        self.assertEqual(raw.count(b"\n"), raw.count(b"\r\n"), "every line break is CR LF")
        self.assertTrue(raw.endswith(b"/>\r\n"))
        self.assertEqual(settings_attributes(raw), [
            ("Important_Note:", NOTE),
            ("CLAP_Path", str(self.home / ".clap")),
            ("VST3_Path", str(self.home / ".vst3")),
            ("LV2_Path", str(self.home / ".lv2")),
        ])
        for fmt in FORMATS:
            self.assertFalse(install_folder(self.home, fmt).exists(), "the first start creates no install folder")

        # The next start reads the file and leaves it as it is; an install folder is made only by an install
        # into it.
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(), 0)
        app = self.desktop.start_app()
        app.screenshot("second-start")
        for fmt in FORMATS:
            self.assertFalse(install_folder(self.home, fmt).exists(), "a start creates no install folder")
        self.assertEqual(settings.read_bytes(), raw)

    def test_start_without_settings_folder_writes_nothing(self):
        app = self.desktop.start_app()
        app.screenshot("started")
        self.assertFalse((self.home / "Music").exists(), "the settings folder is never created by the program")
        for fmt in FORMATS:
            self.assertFalse(install_folder(self.home, fmt).exists(), "without a settings file no folder is created")

    def test_selection_at_start_follows_bundles_already_present(self):
        (self.home / ".clap").mkdir()
        self.bundle("CLAP").write_bytes(b"an older CLAP build")

        app = self.desktop.start_app()
        image = app.wait_selection({"CLAP"}, name="clap-preselected")
        u = app.unit()
        # Not the bundle carried: shown as one to update.
        self.assertTrue(close_to(row_fill(image, "CLAP", u), NEEDS_UPDATE_FILL, 6), row_fill(image, "CLAP", u))
        for fmt in ("VST3", "LV2"):
            self.assertTrue(close_to(row_fill(image, fmt, u), NOT_INSTALLED_FILL, 6), (fmt, row_fill(image, fmt, u)))

    def test_install_from_clicks_then_shift_click_uninstalls_the_selection(self):
        (self.home / "Music" / "Veltrona").mkdir(parents=True)
        app = self.desktop.start_app()
        app.wait_selection(set(), name="nothing-selected")

        for fmt in FORMATS:
            app.click_on(fmt)
        app.wait_selection(set(FORMATS), name="all-selected")
        app.click_on("INSTALL")
        for fmt in FORMATS:
            wait_until(lambda: self.bundle(fmt).exists(), timeout=30, what="the %s bundle" % fmt)
        # The run is synchronous: once the screen has left its normal state, every bundle is complete.
        app.park_pointer()
        installed = app.wait_screen(lambda image: not any(row_outlined(image, f, app.unit()) for f in FORMATS) and
                                    close_to(row_fill(image, "CLAP", app.unit()), DARK1, 6),
                                    timeout=30, what="the screen after the run", name="installed")
        installed_headline = headline_width(installed, app.rect("RESULT"), app.unit())
        for fmt in FORMATS:
            self.assert_bundle_matches_archive(fmt)
        self.assertEqual(self.lv2ls(), [lv2_plugin_uri()])

        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(), 0)

        # A new start selects the three installed formats; deselect LV2 and uninstall the other two.
        app = self.desktop.start_app()
        app.wait_selection(set(FORMATS), name="all-preselected")
        app.click_on("LV2")
        app.wait_selection({"VST3", "CLAP"}, name="lv2-deselected")
        u = app.unit()
        install_width = caption_width(app.screenshot(), app.rect("INSTALL"), u)
        app.shift_click_on("INSTALL")
        # The Shift-click only asks: the pill reads UNINSTALL? with Shift released, and nothing is removed yet.
        app.wait_screen(lambda image: caption_width(image, app.rect("INSTALL"), u) > install_width + 2 * u,
                        what="the pill to ask UNINSTALL?", name="uninstall-asked")
        for fmt in ("VST3", "CLAP"):
            self.assertTrue(self.bundle(fmt).exists(), "an uninstall waits for its confirmation")
        app.click_on("INSTALL")
        for fmt in ("VST3", "CLAP"):
            wait_until(lambda: not self.bundle(fmt).exists() and not self.bundle(fmt).is_symlink(), timeout=30,
                       what="the %s bundle to be removed" % fmt)
        # "UNINSTALLED" (wider than "INSTALLED") beside the check mark, then "VST3: removed" and "CLAP: removed".
        app.park_pointer()
        image = app.wait_screen(
            lambda image: headline_width(image, app.rect("RESULT"), u) > installed_headline + 2 * u and
            [outcome_line(image, i, u) for i in range(3)] == [(0, True), (0, True), (0, False)],
            timeout=30, what="the uninstall's result", name="uninstalled")
        headline = image.crop(*headline_box(app.rect("RESULT"), u))
        self.assertGreater(headline.count(GREEN, 16), 200, "a green check mark beside the headline")
        for fmt in FORMATS:
            self.assertTrue(install_folder(self.home, fmt).is_dir(), "uninstall keeps the install folder")
        self.assert_bundle_matches_archive("LV2")
        self.assertEqual(self.lv2ls(), [lv2_plugin_uri()])

    def test_install_is_inactive_and_dimmed_while_nothing_is_selected(self):
        app = self.desktop.start_app()
        app.wait_selection(set(), name="nothing-selected")
        x, y, w, h = app.rect("INSTALL")
        app.park_pointer()
        dimmed = app.screenshot("dimmed").pixel(x + 2, y + h // 2)
        self.assertFalse(close_to(dimmed, IDLE_PILL, 12), "the pill is drawn dimmed: %s" % (dimmed,))
        self.assertLess(sum(dimmed), sum(IDLE_PILL))

        # Neither a click nor a Return on it starts a run: the rows stay and nothing is written.
        app.click_on("INSTALL")
        app.click_on("NEUTRAL")
        app.key(*["Tab"] * 8, "Return")  # SELECT ALL, the three rows, EULA, WEBSITE, SETTINGS, then INSTALL
        time.sleep(0.5)  # nothing to wait for: a run of nothing would have finished by now
        app.park_pointer()
        image = app.wait_selection(set(), name="still-the-formats")
        self.assertTrue(close_to(row_fill(image, "VST3", app.unit()), NOT_INSTALLED_FILL, 6), "the rows stay")
        for fmt in FORMATS:
            self.assertFalse(install_folder(self.home, fmt).exists(), fmt)

        # A selected format makes it active again.
        app.click_on("CLAP")
        app.wait_selection({"CLAP"})
        app.park_pointer()
        app.wait_screen(lambda image: close_to(image.pixel(x + 2, y + h // 2), IDLE_PILL, 6),
                        what="the pill drawn as usual", name="active")

    def test_a_waiting_uninstall_is_cancelled_by_a_click_elsewhere_or_by_time(self):
        (self.home / ".clap").mkdir()
        bundle = self.bundle("CLAP")
        bundle.write_bytes(b"an older CLAP build")
        app = self.desktop.start_app()
        u = app.unit()
        install = app.rect("INSTALL")
        install_width = caption_width(app.screenshot(), install, u)

        for cancel in ("click", "time"):
            with self.subTest(cancel=cancel):
                app.shift_click_on("INSTALL")
                app.wait_screen(lambda image: caption_width(image, install, u) > install_width + 2 * u,
                                what="the pill to ask UNINSTALL?", name=cancel + "-asked")
                if cancel == "click":
                    app.click_on("NEUTRAL")
                app.wait_screen(lambda image: caption_width(image, install, u) == install_width, timeout=15,
                                what="the pill to read INSTALL again", name=cancel + "-cancelled")
                self.assertEqual(bundle.read_bytes(), b"an older CLAP build", "nothing removed or installed")

        # The pill then installs as usual.
        app.click_on("INSTALL")
        wait_until(lambda: bundle.is_file() and bundle.read_bytes() != b"an older CLAP build", timeout=30,
                   what="CLAP to be installed anew")

    def test_a_partial_failure_names_every_outcome_and_install_leads_back_to_try_again(self):
        install_folder(self.home, "VST3").write_bytes(b"not a folder")
        app = self.desktop.start_app()
        app.click_on("VST3")
        app.click_on("CLAP")
        app.wait_selection({"VST3", "CLAP"})
        app.click_on("INSTALL")
        wait_until(lambda: self.bundle("CLAP").exists(), timeout=30, what="the CLAP bundle")
        u = app.unit()

        def result_line(image, index):
            """Pixels of the index-th outcome line: (orange ones, light ones)."""
            line = image.crop(*to_pixels((4, 42 + 5 * index, 92, 5), u))
            return line.count(ORANGE, 30), line.count(LIGHT2, 30)

        def shows_outcomes(image):
            vst3, clap, third = result_line(image, 0), result_line(image, 1), result_line(image, 2)
            return vst3[0] > 30 and clap[1] > 30 and clap[0] == 0 and third == (0, 0)

        app.park_pointer()
        image = app.wait_screen(shows_outcomes, timeout=30, what="a failed VST3 line, then an installed CLAP line",
                                name="partial-failure")
        x, y, w, h = app.rect("INSTALL")
        self.assertTrue(close_to(image.pixel(x + 2, y + h // 2), IDLE_PILL, 6), "INSTALL stays on the screen")

        # The pill (DONE) leads back to the formats: the failed one selected again, the installed one shown as
        # such. Clicks within 300 ms of the screen changing are ignored, so the test lets that time pass.
        time.sleep(0.4)
        app.click_on("INSTALL")
        app.wait_selection({"VST3"}, name="back-to-the-formats")
        image = app.screenshot()
        self.assertTrue(close_to(row_fill(image, "CLAP", u), INSTALLED_FILL, 6), row_fill(image, "CLAP", u))

        install_folder(self.home, "VST3").unlink()
        time.sleep(0.4)
        app.click_on("INSTALL")
        wait_until(lambda: self.bundle("VST3").is_dir(), timeout=30, what="the VST3 bundle on the second try")
        app.park_pointer()
        success = app.wait_screen(lambda image: image.crop(*app.rect("RESULT")).count(GREEN, 8) > 100,
                                  what="the success screen", name="second-try")
        self.assert_bundle_matches_archive("VST3")

        self.assertEqual(outcome_line(success, 0, u), (0, True), "VST3: installed 2.3.0")

        # After a success the pill (DONE) leads back to the formats, with nothing selected and both installed.
        time.sleep(0.4)
        app.click_on("INSTALL")
        image = app.wait_selection(set(), name="back-after-success")
        for fmt in ("VST3", "CLAP"):
            self.assertTrue(close_to(row_fill(image, fmt, u), INSTALLED_FILL, 6), (fmt, row_fill(image, fmt, u)))

    def test_a_double_click_on_install_keeps_the_failure_screen(self):
        install_folder(self.home, "VST3").write_bytes(b"not a folder")
        app = self.desktop.start_app()
        app.click_on("VST3")
        app.wait_selection({"VST3"})
        u = app.unit()
        x, y, w, h = app.rect("INSTALL")
        app.move(x + w // 2, y + h // 2)
        app.xdotool("click", "--repeat", 2, "--delay", 40, 1)
        time.sleep(1)  # the second click has long arrived: it must not have led back to the formats
        app.park_pointer()
        image = app.wait_screen(lambda image: outcome_line(image, 0, u)[0] > 30, timeout=30,
                                what="the VST3 failure line", name="failure-kept")
        self.assertGreater(image.crop(*headline_box(app.rect("RESULT"), u)).count(ORANGE, 30), 100, "INSTALL FAILED")
        self.assertFalse(row_outlined(image, "VST3", u), "the formats are not shown again")


if __name__ == "__main__":
    unittest.main()
