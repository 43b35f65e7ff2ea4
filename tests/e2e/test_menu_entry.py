# --add-to-menu and --remove-from-menu of the real executable, copied into a folder whose name needs quoting,
# with a temporary HOME: the entry passes desktop-file-validate, and a desktop (gio) starts exactly that copy.
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

INSTALLER = os.environ.get("VL_INSTALLER", str(Path(__file__).resolve().parents[2] / "build" / "vl_installer"))
ICON_SVG = Path(__file__).resolve().parents[2] / "resources" / "vl_installer.svg"
APP_ID = "example.veltrona.PluginManager"


def exec_argv(desktop_file):
    """Exec's command as the desktop entry format reads it: the string escapes undone, then words split at
    spaces outside double quotes, where a backslash takes the next '"', '`', '$' or '\\' literally; '%%' is a
    literal percent sign."""
    value = next(line[len("Exec="):] for line in desktop_file.read_text().splitlines() if line.startswith("Exec="))
    escapes = {"\\": "\\", "s": " ", "n": "\n", "t": "\t", "r": "\r"}
    value = re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), "\\" + m.group(1)), value)
    words, word, quoted, i = [], None, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
            word, i = (word or "") + value[i + 1], i + 2
            continue
        if c == '"':
            quoted, word = not quoted, word or ""
        elif c == " " and not quoted:
            if word is not None:
                words.append(word)
            word = None
        else:
            word = (word or "") + c
        i += 1
    if quoted:
        raise AssertionError("Exec has an unterminated quote: %r" % value)
    if word is not None:
        words.append(word)
    return [w.replace("%%", "%") for w in words]


def png_header(path):
    data = path.read_bytes()[:26]
    return data[:8], struct.unpack(">IIBB", data[16:26])


class MenuEntryTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="vl-menu-", dir="/tmp"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = self.root / "home"
        self.home.mkdir()
        # Every character the entry must quote or escape, and a space.
        self.program = self.root / 'Plug-in "Tools" $HOME & `x` \\ more' / "vl_installer"
        self.program.parent.mkdir()
        shutil.copy2(INSTALLER, self.program)
        self.data = self.home / ".local" / "share"
        self.entry = self.data / "applications" / (APP_ID + ".desktop")
        self.png = self.data / "icons" / "hicolor" / "256x256" / "apps" / (APP_ID + ".png")
        self.svg = self.data / "icons" / "hicolor" / "scalable" / "apps" / (APP_ID + ".svg")

    def environment(self, **extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.home), "LANG": "C.UTF-8"}
        env.update(extra)
        return env

    def run_program(self, *args, **extra):
        result = subprocess.run([str(self.program), *args], env=self.environment(**extra), cwd=self.root,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_the_entry_validates_and_starts_this_copy_and_removing_takes_it_all(self):
        code, out, err = self.run_program("--add-to-menu")
        self.assertEqual((code, err), (0, ""))
        for path in (self.entry, self.png, self.svg):
            self.assertTrue(path.is_file(), "%s written (said: %s)" % (path, out))
            self.assertIn(str(path), out)

        validate = subprocess.run(["desktop-file-validate", str(self.entry)], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=30)
        self.assertEqual((validate.returncode, validate.stdout.decode()), (0, ""))

        self.assertEqual(exec_argv(self.entry), [str(self.program)])
        self.assertIn("TryExec=%s\n" % str(self.program).replace("\\", "\\\\"), self.entry.read_text())
        self.assertIn("Icon=%s\n" % APP_ID, self.entry.read_text())
        self.assertEqual(png_header(self.png), (b"\x89PNG\r\n\x1a\n", (256, 256, 8, 6)))
        self.assertEqual(self.svg.read_bytes(), ICON_SVG.read_bytes())

        # gio starts the entry as a desktop would, with GLib's own parser. The copy opens no window without a
        # display and says so on the output it inherits, so the message proves that this copy ran.
        launched = subprocess.run(["gio", "launch", str(self.entry)], env=self.environment(), cwd=self.root,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertIn("no X display", launched.stdout.decode())

        code, out, err = self.run_program("--remove-from-menu")
        self.assertEqual((code, err), (0, ""))
        for path in (self.entry, self.png, self.svg):
            self.assertFalse(path.exists(), "%s removed" % path)
            self.assertIn(str(path), out)
        self.assertTrue(self.entry.parent.is_dir(), "the folders stay: they are the user's")

        self.assertEqual(self.run_program("--remove-from-menu"), (0, "There was no menu entry to remove.\n", ""))

    def test_a_link_in_the_entrys_place_is_replaced_and_removed_never_followed(self):
        outside = self.root / "someone-elses.desktop"
        outside.write_text("theirs\n")
        self.entry.parent.mkdir(parents=True)
        self.entry.symlink_to(outside)

        self.assertEqual(self.run_program("--add-to-menu")[0], 0)
        self.assertFalse(self.entry.is_symlink())
        self.assertEqual(outside.read_text(), "theirs\n")

        self.entry.unlink()
        self.entry.symlink_to(outside)
        self.assertEqual(self.run_program("--remove-from-menu")[0], 0)
        self.assertFalse(os.path.lexists(self.entry))
        self.assertEqual(outside.read_text(), "theirs\n")

    def test_a_file_where_a_folder_belongs_fails_with_its_name(self):
        self.data.mkdir(parents=True)
        (self.data / "applications").write_text("not a folder\n")
        code, out, err = self.run_program("--add-to-menu")
        self.assertEqual(code, 1)
        self.assertEqual(err, "vl_installer: cannot add to the menu: %s is not a folder\n" % (self.data / "applications"))
        self.assertEqual((self.data / "applications").read_text(), "not a folder\n")

    def test_a_path_no_desktop_would_start_is_refused_with_its_reason(self):
        program = self.root / "100%" / "vl_installer"
        program.parent.mkdir()
        shutil.copy2(INSTALLER, program)
        result = subprocess.run([str(program), "--add-to-menu"], env=self.environment(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no percent sign", result.stderr.decode())
        self.assertFalse(self.data.exists(), "nothing is written")

    def test_xdg_data_home_is_the_data_folder_when_set(self):
        elsewhere = self.root / "data"
        elsewhere.mkdir()
        self.assertEqual(self.run_program("--add-to-menu", XDG_DATA_HOME=str(elsewhere))[0], 0)
        self.assertTrue((elsewhere / "applications" / (APP_ID + ".desktop")).is_file())
        self.assertFalse(self.data.exists())
        self.assertEqual(self.run_program("--remove-from-menu", XDG_DATA_HOME=str(elsewhere))[0], 0)
        self.assertFalse((elsewhere / "applications" / (APP_ID + ".desktop")).exists())


if __name__ == "__main__":
    unittest.main()
