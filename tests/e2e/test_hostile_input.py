# Hostile settings files and home folders with the real program: its command line answers and its window and
# settings panel show within a bounded time, it keeps running, leaves the input as it was and writes nothing.
import hashlib
import os
import shutil
import subprocess
import time
import unittest

from harness import DARK1, NOT_INSTALLED_FILL, ORANGE, EndToEndTest, close_to, panel_covers, row_fill, top_bar_rows

SETTINGS = "Music/Veltrona/PluginManagerSettings.txt"


def snapshot(folder):
    """Every entry below a folder, links not followed: its type and what it holds. The desktop's cache is left
    out: the window manager and the framework's gsettings queries (dconf) keep theirs there."""
    entries = {}
    for parent, folders, files in os.walk(folder):
        if parent == str(folder):
            folders[:] = [name for name in folders if name != ".cache"]
        for name in folders + files:
            path = os.path.join(parent, name)
            relative = os.path.relpath(path, folder)
            if os.path.islink(path):
                entries[relative] = "link to " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as file:
                    entries[relative] = "file " + hashlib.sha256(file.read()).hexdigest()
            elif os.path.isdir(path):
                entries[relative] = "folder"
            else:
                entries[relative] = "other (%o)" % os.lstat(path).st_mode
    return entries


def settings_with_vst3_path(length):
    """A settings file whose VST3 path has the given number of characters."""
    path = "/" + "p" * (length - 1)
    return ('<Plugin_Manager_Settings VST3_Path="%s"/>' % path).encode()


def make_settings(home, make):
    settings = home / SETTINGS
    settings.parent.mkdir(parents=True)
    make(settings)


CASES = (
    # name, arrangement of the temporary home, HOME for the program (None: the temporary home), whether the
    # window offers the formats, and what `--status` answers: exit code and a part of its standard error
    ("a FIFO as the settings file", lambda home: make_settings(home, lambda s: os.mkfifo(s)), None, True,
     (0, "PluginManagerSettings.txt is not a regular file; the default folders are used")),
    ("a link to /dev/zero as the settings file",
     lambda home: make_settings(home, lambda s: s.symlink_to("/dev/zero")), None, True,
     (0, "PluginManagerSettings.txt is not a regular file; the default folders are used")),
    ("a 3-million-character path in the settings file",
     lambda home: make_settings(home, lambda s: s.write_bytes(settings_with_vst3_path(3_000_000))), None, True,
     (0, "PluginManagerSettings.txt is larger than 1 MB; the default folders are used")),
    ("a path of almost 1 MB in the settings file",
     lambda home: make_settings(home, lambda s: s.write_bytes(settings_with_vst3_path(1_000_000))), None, True,
     (0, "")),
    ("an empty HOME", lambda home: (home / "Music/Veltrona").mkdir(parents=True), "", False,
     (1, "no home folder: HOME is empty; nothing was done")),
    ("a relative HOME", lambda home: (home / "relative/Music/Veltrona").mkdir(parents=True), "relative", False,
     (1, "no home folder: HOME is not an absolute path; nothing was done")),
)


class HostileInputTest(EndToEndTest):
    def test_hostile_settings_and_homes_are_answered_at_once_and_left_alone(self):
        home = self.home
        for name, arrange, home_variable, formats_shown, (status_code, status_error) in CASES:
            with self.subTest(name):
                shutil.rmtree(home)
                home.mkdir()
                arrange(home)
                before, root_before = snapshot(home), sorted(os.listdir("/"))
                env = None if home_variable is None else {"HOME": home_variable}

                # The command line answers at once, without a display, with one line on stderr at the most.
                cli_env = self.desktop.env(env)
                del cli_env["DISPLAY"]
                status = subprocess.run([os.environ["VL_INSTALLER"], "--status"], env=cli_env, cwd=str(home),
                                        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
                self.assertEqual(status.returncode, status_code, status.stderr)
                self.assertEqual(len(status.stderr.splitlines()), 1 if status_error else 0, status.stderr)
                self.assertIn(status_error, status.stderr)
                if status_code == 0:
                    vst3 = "not configured" if name.startswith("a path of almost") else "not installed"
                    self.assertRegex(status.stdout.splitlines()[0], r"^VST3 +%s\b" % vst3)

                # Start-up: the window maps and paints within the harness's bounded waits.
                app = self.desktop.start_app(env=env)
                u = app.unit()
                slug = name.replace(" ", "-").replace("/", "")
                image = app.screenshot(slug)

                if formats_shown:
                    self.assertTrue(close_to(row_fill(image, "VST3", u), NOT_INSTALLED_FILL, 6),
                                    "an unusable file or path leaves the format without a bundle")
                else:
                    self.assertGreater(image.crop(*app.rect("RESULT")).count(ORANGE, 12), 200, "no home folder")
                    self.assertFalse(close_to(row_fill(image, "VST3", u), NOT_INSTALLED_FILL, 6),
                                     "no formats are offered")
                    # The hidden buttons do nothing.
                    app.click_on("SELECT_ALL")
                    app.click_on("INSTALL")

                # The settings panel reads the file again, and shows whatever it finds without crashing.
                app.park_pointer(u)
                app.wait_screen(lambda im: True, what="a settled main screen")
                app.click_on("SETTINGS", u)
                app.wait_screen(lambda im: panel_covers(im, u), what="the settings panel", name=slug + "-settings")
                fields = app.screenshot().crop(*app.rect("FIELD0", u))
                time.sleep(0.5)
                self.assertIsNone(app.process.poll(), "the program keeps running:\n" + app.log())
                if name.startswith("a path of almost"):
                    self.assertGreater(fields.count_not(DARK1, 40), 100, "the long path is shown, shortened")
                app.click_on("X", u)
                app.wait_screen(lambda im: top_bar_rows(im) == round(u), what="the main screen back")

                app.kill()
                self.desktop.apps.remove(app)
                self.assertEqual(snapshot(home), before, "the input is untouched and nothing was written")
                self.assertEqual(sorted(os.listdir("/")), root_before)


if __name__ == "__main__":
    unittest.main()
