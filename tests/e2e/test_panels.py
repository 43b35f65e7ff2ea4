# The overlay panels: opening over the whole screen, closing, reopening fresh, the licence's scrolling, the
# support links, the settings panel's folder choice, and panels following a resized window.
import re
import time
import unittest
from urllib.parse import unquote

from harness import (DARK1, INSTALLED_FILL, LIGHT2, NEEDS_UPDATE_FILL, NOT_INSTALLED_FILL, EndToEndTest, close_to,
                     panel_covers, product_config, row_fill, row_outlined, top_bar_rows, wait_until)

PANELS = ("EULA", "CHANGES", "SUPPORT", "SETTINGS")


def cpuinfo_value(key):
    """A /proc/cpuinfo value as the framework's system statistics read it: the last line whose key matches."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as cpuinfo:
            lines = cpuinfo.read().splitlines()
    except OSError:
        return ""
    for line in reversed(lines):
        name, colon, value = line.partition(":")
        if colon and name.strip().lower() == key.lower():
            return value.strip()
    return ""


def settings_attributes(path):
    text = path.read_text(encoding="ascii")
    return re.findall(r'\s([^\s=]+)="([^"]*)"', re.search(r"<Plugin_Manager_Settings\b(.*?)/>", text, re.S).group(1))


class PanelTest(EndToEndTest):
    def open_panel(self, app, name, shot=None, like=None, region=None):
        """Opens a panel; with like, waits until the panel (or the region of it) looks exactly like that picture."""
        u = app.unit()
        app.click_on(name, u)

        def shown(image):
            if not panel_covers(image, u):
                return False
            if like is None:
                return True
            part = image.crop(*region) if region else image
            return part.differing_pixels(like) == 0

        what = "the %s panel" % name + (" to look as when first opened" if like is not None else "")
        return app.wait_screen(shown, what=what, name=shot)

    def close_panel(self, app, shot=None):
        u = app.unit()
        app.click_on("X", u)
        return app.wait_screen(lambda image: top_bar_rows(image) == round(u), what="the main screen back", name=shot)

    def test_each_panel_covers_the_screen_closes_and_reopens(self):
        app = self.desktop.start_app()
        for name in PANELS:
            with self.subTest(panel=name):
                first = self.open_panel(app, name, name.lower() + "-open")
                self.assertGreater(first.count_not(DARK1), 500, "the panel shows its content")

                # The close mark lights up under the pointer and dims again when it leaves.
                x, y, w, h = app.rect("CLOSE_MARK")
                app.hover_on("X")
                lit = app.wait_screen(lambda image: image.crop(x, y, w, h).differing_pixels(first.crop(x, y, w, h)) > 5,
                                      what="the close mark to light up")
                self.assertGreater(lit.crop(x, y, w, h).count(LIGHT2, 12), first.crop(x, y, w, h).count(LIGHT2, 12))
                app.hover_on("CONTENT")
                app.wait_screen(lambda image: image.crop(x, y, w, h).differing_pixels(first.crop(x, y, w, h)) == 0,
                                what="the close mark to dim again")
                self.close_panel(app, name.lower() + "-closed")
                # A reopened panel starts as the first one did.
                self.open_panel(app, name, name.lower() + "-reopened", like=first)
                self.close_panel(app)

    def test_licence_and_changelog_scroll_and_a_new_opening_starts_at_the_top(self):
        app = self.desktop.start_app()
        content = app.rect("CONTENT")
        for name in ("EULA", "CHANGES"):
            with self.subTest(panel=name):
                top = self.open_panel(app, name, name.lower()).crop(*content)
                self.assertGreater(top.count_not(DARK1), 1000, "the text shows in the content area")

                app.wheel(content[0] + content[2] // 2, content[1] + content[3] // 2, 6)
                scrolled = app.wait_screen(lambda image: image.crop(*content).differing_pixels(top) > 1000,
                                           what="the %s text to scroll" % name, name=name.lower() + "-scrolled")
                self.assertTrue(panel_covers(scrolled, app.unit()))

                self.close_panel(app)
                # A new panel starts at the top.
                self.open_panel(app, name, name.lower() + "-reopened", like=top, region=content)
                self.close_panel(app)

    def test_support_links_reach_the_desktop_with_the_configured_addresses(self):
        config = product_config()
        app = self.desktop.start_app()
        app.click_on("VST3")  # so that INSTALL below the panel would have something to do
        app.wait_selection({"VST3"})
        self.open_panel(app, "SUPPORT", "support")

        app.click_on("DISCORD")
        self.assertEqual(self.desktop.wait_for_calls("xdg-open", 1), [[config["chatInviteUrl"]]])

        app.click_on("MAIL")
        calls = self.desktop.wait_for_calls("xdg-open", 2)
        self.assertEqual(len(calls), 2)
        self.assertEqual(len(calls[1]), 1, calls[1])
        link = calls[1][0]
        prefix = "mailto:%s?" % config["supportMailAddress"]
        self.assertTrue(link.startswith(prefix), link)
        parameters = [part.split("=", 1) for part in link[len(prefix):].split("&")]
        self.assertEqual([p[0] for p in parameters], ["subject", "body"], link)
        for _, value in parameters:
            self.assertRegex(value, r"^(?:[A-Za-z0-9_.~()-]|%[0-9A-F]{2})*$", "escaped as a URL parameter")

        subject, body = (unquote(value, errors="strict") for _, value in parameters)
        self.assertEqual(subject, "%s help" % config["productName"])
        self.assertEqual(body, "Product: %s %s\nOperating System: Linux\nDevice: %s\nCPU: %s\n\n"
                               "Your problem, and the steps to recreate it, if possible:\n"
                         % (config["productName"], config["productVersion"], cpuinfo_value("Hardware"),
                            cpuinfo_value("model name")))
        self.assertTrue(panel_covers(app.screenshot("after-links"), app.unit()), "the links leave the panel open")

        # The panel takes every click over the main screen: WEBSITE and INSTALL below it do not answer.
        app.click_on("WEBSITE")
        app.click_on("INSTALL")
        time.sleep(0.5)  # nothing to wait for: a click that got through would have called xdg-open by now
        self.assertEqual(len(self.desktop.calls("xdg-open")), 2)
        self.assertTrue(panel_covers(app.screenshot("clicked-below"), app.unit()))
        self.close_panel(app, "closed")
        app.wait_selection({"VST3"})
        self.assertFalse((self.home / ".vst3").exists(), "no install ran")

    def test_browse_changes_the_folder_the_settings_file_and_the_status(self):
        settings = self.home / "Music" / "Veltrona" / "PluginManagerSettings.txt"
        settings.parent.mkdir(parents=True)
        chosen = self.home / "studio" / "clap plug-ins"
        chosen.mkdir(parents=True)
        (chosen / "Quillon.clap").write_bytes(b"a CLAP bundle already in the chosen folder")

        app = self.desktop.start_app()
        u = app.unit()
        original = wait_until(lambda: settings.exists() and settings_attributes(settings), what="the settings file")
        app.wait_selection(set())
        opened = self.open_panel(app, "SETTINGS", "settings")
        fields = [app.rect("FIELD%d" % i) for i in range(3)]
        for box in fields:
            self.assertGreater(opened.crop(*box).count_not(DARK1), 100, "each row shows its folder")

        # A cancelled chooser changes nothing.
        self.desktop.set_zenity_reply(None)
        app.click_on("BROWSE1")
        call = self.desktop.wait_for_calls("zenity", 1)[0]
        self.assertIn("--file-selection", call)
        self.assertIn("--directory", call)
        self.assertIn("--title=Choose the CLAP install folder", call)
        time.sleep(0.5)  # the chooser's result is collected by a 100 ms timer
        self.assertEqual(settings_attributes(settings), original)
        self.assertEqual(app.screenshot().crop(*fields[1]).differing_pixels(opened.crop(*fields[1])), 0)

        # A chosen folder shows in the row, goes into the file and becomes the CLAP folder.
        self.desktop.set_zenity_reply(chosen)
        app.click_on("BROWSE1")
        self.desktop.wait_for_calls("zenity", 2)
        wait_until(lambda: dict(settings_attributes(settings)).get("CLAP_Path") == str(chosen),
                   what="CLAP_Path to name the chosen folder")
        expected = [(k, str(chosen) if k == "CLAP_Path" else v) for k, v in original]
        self.assertEqual(settings_attributes(settings), expected, "the other attributes keep their values and order")
        updated = app.wait_screen(lambda image: image.crop(*fields[1]).differing_pixels(opened.crop(*fields[1])) > 20,
                                  what="the CLAP field to show the new folder", name="clap-chosen")
        for i in (0, 2):
            self.assertEqual(updated.crop(*fields[i]).differing_pixels(opened.crop(*fields[i])), 0)

        self.close_panel(app)
        app.park_pointer()
        # That bundle is not the one carried: it shows as one to update.
        image = app.wait_screen(lambda im: close_to(row_fill(im, "CLAP", u), NEEDS_UPDATE_FILL, 6),
                                what="the CLAP row to show the bundle in the chosen folder", name="clap-installed")
        self.assertFalse(row_outlined(image, "CLAP", u), "a folder change keeps the selection")
        for fmt in ("VST3", "LV2"):
            self.assertTrue(close_to(row_fill(image, fmt, u), NOT_INSTALLED_FILL, 6), fmt)

        # Each opening reads the file anew: a change made meanwhile by another installer shows up.
        text = settings.read_text(encoding="ascii")
        settings.write_text(text.replace(str(self.home / ".lv2"), str(self.home / "other-lv2")), encoding="ascii")
        reopened = self.open_panel(app, "SETTINGS", "settings-reopened", like=updated.crop(*fields[1]),
                                   region=fields[1])
        self.assertEqual(reopened.crop(*fields[0]).differing_pixels(opened.crop(*fields[0])), 0)
        self.assertGreater(reopened.crop(*fields[2]).differing_pixels(opened.crop(*fields[2])), 20)

    def test_panels_follow_a_resized_window(self):
        app = self.desktop.start_app()
        for name, size in (("EULA", 900), ("CHANGES", 700), ("SUPPORT", 800), ("SETTINGS", 600)):
            with self.subTest(panel=name, size=size):
                self.open_panel(app, name)
                app.resize(size, size)
                app.wait_size(lambda s: s == (size, size), what="a %d x %d content area" % (size, size))
                u = size / 100.0
                image = app.wait_screen(lambda im: im.width == size and panel_covers(im, u),
                                        what="the %s panel to cover %d x %d" % (name, size, size),
                                        name="%s-%d" % (name.lower(), size))
                if name == "EULA":
                    # The text box fills the scaled content area: its scrollbar sits at the new right edge.
                    x, y, w, h = app.rect("CONTENT", u)
                    self.assertGreater(image.crop(x + w - 14, y, 14, h).count(LIGHT2, 40), 50)
                self.close_panel(app, "%s-%d-closed" % (name.lower(), size))


if __name__ == "__main__":
    unittest.main()
