# An open window keeps the formats' status fresh without any input: it hears the install folders change,
# whether the command line installed into them or a bundle was changed by hand.
import os
import subprocess
import time
import unittest

from harness import (INSTALLED_FILL, NEEDS_UPDATE_FILL, NOT_INSTALLED_FILL, EndToEndTest, bundle_path, close_to,
                     row_fill)


class StatusRefreshTest(EndToEndTest):
    def run_command_line(self, *args):
        # The same home as the window, and no display: the command line, not a second window.
        env = {key: value for key, value in self.desktop.env().items() if key != "DISPLAY"}
        result = subprocess.run([os.environ["VL_INSTALLER"], *args], env=env, cwd=str(self.home),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

    def wait_fill(self, app, fmt, fill, timeout, name):
        u = app.unit()
        return app.wait_screen(lambda image: close_to(row_fill(image, fmt, u), fill, 6), timeout=timeout,
                               what="the %s row in %r" % (fmt, fill), name=name)

    def test_an_install_from_the_command_line_shows_in_the_open_window_within_a_second(self):
        app = self.desktop.start_app()
        app.park_pointer()
        self.wait_fill(app, "LV2", NOT_INSTALLED_FILL, 10, "before")

        self.run_command_line("--install", "lv2")
        started = time.monotonic()
        self.wait_fill(app, "LV2", INSTALLED_FILL, 1.0, "installed-elsewhere")
        self.assertLess(time.monotonic() - started, 1.5)

    def test_a_bundle_changed_on_disk_shows_like_one_that_needs_an_update(self):
        self.run_command_line("--install", "clap,lv2")
        app = self.desktop.start_app()
        app.park_pointer()
        for fmt in ("CLAP", "LV2"):
            self.wait_fill(app, fmt, INSTALLED_FILL, 10, fmt + "-installed")

        def flip_one_byte(path):
            with open(path, "r+b") as f:
                f.seek(path.stat().st_size // 2)
                byte = f.read(1)
                f.seek(-1, os.SEEK_CUR)
                f.write(bytes([byte[0] ^ 1]))

        # CLAP is one file: closing it after the write is an event in the install folder. A file inside the
        # LV2 bundle is below what is watched: touching the bundle afterwards is what is heard.
        flip_one_byte(bundle_path(self.home, "CLAP"))
        self.wait_fill(app, "CLAP", NEEDS_UPDATE_FILL, 2.0, "clap-modified")

        lv2 = bundle_path(self.home, "LV2")
        flip_one_byte(next(path for path in sorted(lv2.rglob("*.ttl")) if path.is_file()))
        os.utime(lv2)
        self.wait_fill(app, "LV2", NEEDS_UPDATE_FILL, 2.0, "lv2-modified")


if __name__ == "__main__":
    unittest.main()
