# A run works apart from the window: the window keeps drawing each format's progress while the run is slowed
# down (strace's delay injection) or waits for another run's lock, keys typed meanwhile are dropped, and
# closing the window lets the run end safely first.
import fcntl
import os
import subprocess
import time
import unittest

from harness import (DARK1, FORMATS, GREEN, EndToEndTest, bundle_path, focus_ring_around, panel_covers, to_pixels,
                     wait_until)
from test_kill_recovery import archive_tree, snapshot

# The calls with which a run changes the disk, each held back so that the run takes seconds.
SLOWED = "mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,fsync,fdatasync,syncfs,fallocate,utimensat"
DELAY_MICROSECONDS = 250000
READING_ORDER = ("SELECT_ALL", "VST3", "CLAP", "LV2", "EULA", "WEBSITE", "SETTINGS", "INSTALL")


def headline(image, app):
    """The result area's headline row."""
    x, y, w, _ = app.rect("RESULT")
    return image.crop(x, y, w, int(12 * app.unit()))


def finished(image, app):
    """A run that went well shows its green check mark beside the headline; progress never does."""
    return headline(image, app).count(GREEN, 16) > 200


class RunProgressTest(EndToEndTest):
    def slow_down(self, app):
        """Attaches strace to the running program so that every thread, the run's too, is slowed down."""
        # Its notes go to a file: a pipe nobody reads could fill and stop the program along with strace.
        notes = self.desktop.root / "strace.log"
        tracer = subprocess.Popen(["strace", "-f", "-p", str(app.process.pid), "-o", "/dev/null",
                                   "-e", "inject=%s:delay_exit=%d" % (SLOWED, DELAY_MICROSECONDS)],
                                  stdout=subprocess.DEVNULL, stderr=self.desktop.log_file(notes.name))
        self.desktop.helpers.append(tracer)
        try:
            wait_until(lambda: "attached" in notes.read_text(errors="replace") or tracer.poll() is not None,
                       timeout=10, what="strace to attach")
        except AssertionError:
            pass
        if "attached" not in notes.read_text(errors="replace"):
            raise unittest.SkipTest("strace cannot attach here: " + notes.read_text(errors="replace"))
        return tracer

    def focus_install(self, app):
        app.click_on("NEUTRAL")
        app.key(*["Tab"] * (READING_ORDER.index("INSTALL") + 1))
        app.wait_screen(lambda image: focus_ring_around(image, app.rect("INSTALL")), what="the ring on INSTALL")

    def test_a_slow_run_shows_its_progress_and_drops_the_keys_typed_meanwhile(self):
        app = self.desktop.start_app()
        app.click_on("SELECT_ALL")
        app.wait_selection(set(FORMATS))
        self.focus_install(app)
        self.slow_down(app)

        app.key("Return")
        progress = set()

        def note_progress():
            image = app.screenshot()
            if finished(image, app):
                return None
            progress.add(image.crop(*app.rect("RESULT")).data)
            return image

        wait_until(lambda: note_progress() and len(progress) >= 2, timeout=30, what="the run's progress to show")
        app.screenshot("progress")

        # Keys that would open a panel, move the focus or press DONE, typed while the run works.
        app.key("Tab", "Tab", "Escape", "Return", "space", "shift+Tab")
        self.assertIsNotNone(note_progress(), "the run was still working when the keys were typed")
        app.click_on("EULA")

        image = app.wait_screen(lambda image: note_progress() is None, timeout=120, what="the run to end",
                                name="ended")
        self.assertGreaterEqual(len(progress), 3, "the window drew the run's progress as it went")
        time.sleep(1.0)
        image = app.screenshot("after-keys")
        self.assertTrue(finished(image, app), "the result stays: nothing pressed DONE")
        self.assertFalse(panel_covers(image, app.unit()), "no panel opened")
        self.assertTrue(focus_ring_around(image, app.rect("INSTALL")), "the focus stayed on the pill")
        for fmt in FORMATS:
            self.assertTrue(bundle_path(self.home, fmt).exists(), fmt)

    def test_closing_during_a_run_ends_the_program_once_the_formats_under_way_are_complete(self):
        app = self.desktop.start_app()
        app.click_on("SELECT_ALL")
        app.wait_selection(set(FORMATS))
        self.slow_down(app)
        app.click_on("INSTALL")
        wait_until(lambda: list(self.home.glob(".vl-installer-staging-*")), timeout=30,
                   what="the run to stage a bundle")

        # The help line turns to the closing words once the window has the close; a close that the window
        # manager did not pass on is sent again while the run still works.
        help_box = app.rect("HELP")
        before = app.screenshot().crop(*help_box)
        for attempt in range(2):
            app.close_via_window_manager()
            try:
                app.wait_screen(lambda image: image.crop(*help_box).differing_pixels(before) > 10, timeout=5,
                                what="the help line to say the window is closing")
                break
            except Exception:  # also a window already gone
                if attempt == 1 or app.process.poll() is not None:
                    break
        try:
            self.assertEqual(app.wait_exit(timeout=120), 0)
        except AssertionError:
            app.screenshot("not-ended")
            raise
        for fmt in FORMATS:
            self.assertEqual(snapshot(bundle_path(self.home, fmt)), archive_tree(fmt), fmt + " is complete")
        self.assertEqual(list(self.home.glob(".vl-installer-staging-*")), [], "no staging area is left")

    def test_a_run_waiting_for_another_says_so_and_closing_ends_it_with_nothing_changed(self):
        # The test plays another run: it holds the lock that runs on these folders take turns with.
        lock = os.open(str(self.home / ".vl-installer.lock"), os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, lock)
        fcntl.flock(lock, fcntl.LOCK_EX)

        app = self.desktop.start_app()
        app.click_on("CLAP")
        app.wait_selection({"CLAP"})
        app.click_on("INSTALL")

        lines = to_pixels((4, 42, 92, 5), app.unit())  # the first format's line below the headline
        first = app.wait_screen(lambda image: image.crop(*lines).count_not(DARK1, 30) > 30, timeout=10,
                                what="the run's line for CLAP", name="starting").crop(*lines)
        # The line turns to waiting and counts the seconds: the window keeps drawing while the run cannot go on.
        for step in ("waiting", "counting"):
            first = app.wait_screen(lambda image: image.crop(*lines).differing_pixels(first) > 10, timeout=10,
                                    what="the CLAP line to change (%s)" % step, name=step).crop(*lines)
        self.assertFalse(bundle_path(self.home, "CLAP").exists())

        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(timeout=15), 0)
        self.assertFalse(bundle_path(self.home, "CLAP").exists(), "a format that had not started is not run")


if __name__ == "__main__":
    unittest.main()
