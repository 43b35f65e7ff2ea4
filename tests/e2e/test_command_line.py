# The command line of the real executable: no display, a temporary HOME, and an X server stand-in that only
# counts who connects to it.
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

from harness import bundle_path, install_folder
from test_install import NOTE, lv2_plugin_uri

INSTALLER = os.environ.get("VL_INSTALLER", str(Path(__file__).resolve().parents[2] / "build" / "vl_installer"))

# The settings file after `--set-folder VST3='<home>/My "VST3" & more'` and `--set-folder lv2=plug-ins/lv2`
# (relative to the working folder, the home) on a file created with the defaults. HOME is always
# /tmp/vl-cli-XXXXXXXX/home (25 characters), which fixes where the attributes wrap.
SET_FOLDER_RESULT = (
    '<?xml version="1.0" encoding="UTF-8"?>\r\n'
    '\r\n'
    '<Plugin_Manager_Settings Important_Note:="{note}"\r\n'
    '                         CLAP_Path="{home}/.clap" VST3_Path="{home}/My &quot;VST3&quot; &amp; more"\r\n'
    '                         LV2_Path="{home}/plug-ins/lv2"/>\r\n'
)


class XServerStandIn:
    """A listening socket where libX11 looks first for display :N (Linux's abstract namespace). It accepts and
    drops every connection, so a program that tries this display fails to open it, and counts them."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(4700 + os.getpid() % 500, 6000):
            try:
                self.socket.bind("\0/tmp/.X11-unix/X%d" % number)
                break
            except OSError:
                continue
        self.display = ":%d" % number
        self.connections = 0
        self.socket.listen(8)
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections += 1
            connection.close()

    def settled_connections(self):
        """The connections so far, once every earlier one has been accepted: a probe of our own queues behind
        them."""
        before = self.connections
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        probe.connect(self.socket.getsockname())
        probe.close()
        deadline = time.monotonic() + 5
        while self.connections == before and time.monotonic() < deadline:
            time.sleep(0.01)
        return self.connections - 1

    def close(self):
        self.socket.shutdown(socket.SHUT_RDWR)
        self.socket.close()
        self.thread.join(timeout=5)


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="vl-cli-", dir="/tmp"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = self.root / "home"
        self.home.mkdir()
        self.settings = self.home / "Music" / "Veltrona" / "PluginManagerSettings.txt"

    def folder(self, fmt):
        return install_folder(self.home, fmt)

    def bundle(self, fmt):
        return bundle_path(self.home, fmt)

    def run_installer(self, *args, display=None):
        # The system folders are looked at below an empty root: what this machine has installed stays out.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.home), "LANG": "C.UTF-8",
               "VL_SYSTEM_ROOT": str(self.root / "system")}
        if display:
            env["DISPLAY"] = display
        result = subprocess.run([INSTALLER, *args], env=env, cwd=self.home, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def tree(self):
        """Every path below the temporary root, with the bytes of each file."""
        return {str(p): (p.read_bytes() if p.is_file() else None) for p in self.root.rglob("*")}

    def lv2ls(self):
        result = subprocess.run(["lv2ls"], env=dict(os.environ, LV2_PATH=str(self.folder("LV2"))),
                                stdout=subprocess.PIPE, check=True, timeout=30)
        return result.stdout.decode().split()

    def write_vst3_bundle(self, version):
        resources = self.bundle("VST3") / "Contents" / "Resources"
        resources.mkdir(parents=True)
        (resources / "moduleinfo.json").write_text('{"Name": "Quillon", "Version": "%s",}' % version)

    def test_status_as_text_and_as_json(self):
        self.settings.parent.mkdir(parents=True)
        self.write_vst3_bundle("2.2.9")
        self.folder("CLAP").mkdir()
        self.bundle("CLAP").write_bytes(b"a CLAP bundle")
        code, out, err = self.run_installer("--status")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(self.settings.is_file(), "a command creates the settings file as the window's start does")

        # LV2 without a folder: an empty path in the shared file.
        self.settings.write_bytes(self.settings.read_bytes().replace(
            b'LV2_Path="%s"' % str(self.folder("LV2")).encode(), b'LV2_Path=""'))
        code, out, err = self.run_installer("--status")
        self.assertEqual((code, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual([line.split()[0] for line in lines], ["VST3", "CLAP", "LV2"], out)
        self.assertEqual(lines[0].split(), ["VST3", "needs", "update", "2.2.9", str(self.folder("VST3"))])
        # A file that is not the CLAP carried: modified, and a CLAP's version cannot be read without its code.
        self.assertEqual(lines[1].split(), ["CLAP", "modified", "unknown", str(self.folder("CLAP"))])
        self.assertEqual(lines[2].split(), ["LV2", "not", "configured"])

        code, out, err = self.run_installer("--status", "--json")
        self.assertEqual((code, err), (0, ""))
        none = {"otherCopies": [], "hostsPrefer": None}
        self.assertEqual(json.loads(out), [
            dict(none, format="VST3", state="needs-update", version="2.2.9", folder=str(self.folder("VST3"))),
            dict(none, format="CLAP", state="modified", version=None, folder=str(self.folder("CLAP"))),
            dict(none, format="LV2", state="not-configured", version=None, folder=""),
        ])
        self.assertNotIn("\r", out)

        # Uninstalling states the other two states: not installed, and installed with the version carried.
        self.bundle("CLAP").unlink()
        shutil.rmtree(self.bundle("VST3"))
        self.assertEqual(self.run_installer("--install", "vst3")[0], 0)
        states = [(row["format"], row["state"], row["version"]) for row in json.loads(self.run_installer(
            "--status", "--json")[1])]
        self.assertEqual(states, [("VST3", "installed", "2.3.0"), ("CLAP", "not-installed", None),
                                  ("LV2", "not-configured", None)])

    def test_installing_lv2_alone_then_lv2ls_finds_it_and_uninstalling_removes_it(self):
        code, out, err = self.run_installer("--install", "LV2")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "LV2: installed 2.3.0 in %s\n" % self.folder("LV2"))
        self.assertEqual(self.lv2ls(), [lv2_plugin_uri()])
        for fmt in ("VST3", "CLAP"):
            self.assertFalse(self.bundle(fmt).exists(), fmt + " was not chosen")

        code, out, err = self.run_installer("--uninstall", "lv2")
        self.assertEqual((code, out, err), (0, "LV2: uninstalled from %s\n" % self.folder("LV2"), ""))
        self.assertEqual(self.lv2ls(), [])
        self.assertTrue(self.folder("LV2").is_dir(), "uninstalling keeps the install folder")

        code, out, err = self.run_installer("--uninstall", "lv2")
        self.assertEqual((code, out, err), (0, "LV2: nothing to uninstall in %s\n" % self.folder("LV2"), ""))

    def test_a_failing_format_exits_1_naming_it_and_the_others_are_still_done(self):
        self.folder("VST3").write_bytes(b"a file where the VST3 folder should be")
        code, out, err = self.run_installer("--install")
        self.assertEqual(code, 1)
        self.assertEqual(err, "vl_installer: VST3: install folder is a file: %s\n" % self.folder("VST3"))
        self.assertEqual(out.splitlines(), [
            "VST3: install failed",
            "CLAP: installed 2.3.0 in %s" % self.folder("CLAP"),
            "LV2: installed 2.3.0 in %s" % self.folder("LV2"),
        ])
        self.assertTrue(self.bundle("CLAP").is_file())
        self.assertEqual(self.lv2ls(), [lv2_plugin_uri()])

    def test_usage_errors_exit_2_naming_the_word_and_write_nothing(self):
        self.settings.parent.mkdir(parents=True)
        cases = [
            (["--frobnicate"], "'--frobnicate'"),
            (["--install", "aax"], "'aax'"),
            (["--install", "vst3,,lv2"], "'vst3,,lv2'"),
            (["--uninstall", "lv2", "clap"], "'clap'"),
            (["--status", "--install"], "'--install'"),
            (["--verify", "--dry-run"], "'--dry-run'"),
            (["--install=aax"], "'aax'"),
            (["--system", "--set-folder", "lv2=/x"], "'--system'"),
            (["--set-folder"], "--set-folder"),
            (["--set-folder", "vst4=/x"], "'vst4'"),
            (["--set-folder", "lv2="], "'lv2='"),
            (["somewhere"], "'somewhere'"),
        ]
        before = self.tree()
        for args, word in cases:
            with self.subTest(args=args):
                code, out, err = self.run_installer(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(word, err)
                self.assertIn("--help", err)
        self.assertEqual(self.tree(), before, "a refused command line writes nothing")

        # Help and version answer without touching anything either.
        code, out, err = self.run_installer("--version")
        self.assertEqual((code, out, err), (0, "Veltrona Plugin Manager 1.3.0 (Quillon 2.3.0)\n", ""))
        self.assertEqual(self.run_installer("-V")[1], out)
        code, out, err = self.run_installer("-h")
        self.assertEqual((code, err), (0, ""))
        for word in ("--status", "--json", "--install", "--uninstall", "--set-folder", "vst3, clap, lv2"):
            self.assertIn(word, out)
        self.assertEqual(self.run_installer("--help")[1], out)
        # Help wins over every other word, as GNU tools have it.
        self.assertEqual(self.run_installer("--help", "--version"), (0, out, ""))
        self.assertEqual(self.run_installer("--install", "aax", "--frobnicate", "-h"), (0, out, ""))
        self.assertEqual(self.tree(), before)

    def test_control_characters_in_values_are_shown_escaped_in_text_and_kept_in_json(self):
        # A line break and C1 controls (CSI, NEL) in folders, ESC sequences in a bundle's version: XML holds no
        # ESC, JSON does.
        self.settings.parent.mkdir(parents=True)
        self.write_vst3_bundle("2.2.9\\u001b]0;owned\\u001b\\\\\\u001b[2J")
        forged = "%s/fake\nCLAP installed 9.9.9 /fake" % self.home
        csi = "%s/t\u009b2J\u0085x" % self.home
        self.settings.write_bytes(('<Plugin_Manager_Settings VST3_Path="%s" CLAP_Path="%s/fake&#10;CLAP installed'
                                   ' 9.9.9 /fake" LV2_Path="%s/t&#155;2J&#133;x"/>'
                                   % (self.folder("VST3"), self.home, self.home)).encode())

        code, out, err = self.run_installer("--status")
        self.assertEqual((code, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(len(lines), 3, out)
        self.assertEqual(lines[0].split(), ["VST3", "needs", "update", "2.2.9\\e]0;owned\\e\\\\\\e[2J",
                                            str(self.folder("VST3"))])
        self.assertEqual(lines[1].split(None, 3)[-1], "%s/fake\\nCLAP installed 9.9.9 /fake" % self.home)
        self.assertEqual(lines[2].split(None, 3)[-1], "%s/t\\u009b2J\\u0085x" % self.home)
        for raw in ("\x1b", "\u009b", "\u0085"):
            self.assertNotIn(raw, out)

        rows = json.loads(self.run_installer("--status", "--json")[1])
        self.assertEqual([row["folder"] for row in rows], [str(self.folder("VST3")), forged, csi])
        self.assertEqual(rows[0]["version"], "2.2.9\x1b]0;owned\x1b\\\x1b[2J")

        code, out, err = self.run_installer("--install", "lv2")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "LV2: installed 2.3.0 in %s/t\\u009b2J\\u0085x\n" % self.home)

        # A usage error quotes the word it refuses escaped too.
        code, out, err = self.run_installer("--install", "clap\x1b[2J")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("'clap\\e[2J'", err)
        self.assertNotIn("\x1b", err)

    def test_set_folder_refuses_a_folder_the_next_run_would_not_read_back(self):
        self.settings.parent.mkdir(parents=True)
        self.assertEqual(self.run_installer("--status")[0], 0)
        amps = "&" * 131_000
        # Half the size limit's worth of markup, five bytes each in the file: the first fits, the second not.
        self.assertEqual(self.run_installer("--set-folder", "clap=/%s" % amps)[0], 0)
        before = self.tree()
        cases = [
            (b"vst3=/opt/\xff\xfe", "is not valid UTF-8"),
            (b"vst3=/opt/\xc0\xaf", "is not valid UTF-8"),
            (b"vst3=/opt/fake\nCLAP installed 9.9.9 /fake", "holds a control character"),
            (b"vst3=/opt/\x1b]0;title\x07", "holds a control character"),
            (b"vst3=/opt/\xc2\x9b", "holds a control character"),
            (b"lv2=/" + amps.encode(), "would make the settings file larger than 1 MB"),
            (b"vst3=/opt/\xef\xbf\xbe", "would not read back"),
        ]
        for argument, reason in cases:
            with self.subTest(argument=argument[:40]):
                code, out, err = self.run_installer("--set-folder", argument)
                self.assertEqual((code, out), (1, ""))
                self.assertIn(reason, err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertNotIn("\x1b", err)
                self.assertEqual(self.tree(), before, "the settings file is left as it was")

        # The next run still reads the file: no word on it, and the CLAP path (too long for a folder) is read.
        code, out, err = self.run_installer("--status", "--json")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(json.loads(out)[1]["state"], "not-configured")
        self.assertEqual(json.loads(out)[2]["folder"], str(self.folder("LV2")))

    def test_set_folder_on_a_fresh_account_creates_the_settings_folder_and_says_so(self):
        code, out, err = self.run_installer("--set-folder", "clap=/opt/clap")
        self.assertEqual((code, out), (0, "CLAP install folder: /opt/clap\n"))
        self.assertEqual(err, "vl_installer: created %s for the settings file\n" % self.settings.parent)
        self.assertIn(b'CLAP_Path="/opt/clap"', self.settings.read_bytes())
        self.assertIn(b'VST3_Path="%s"' % str(self.folder("VST3")).encode(), self.settings.read_bytes())
        self.settings.unlink()

        # A folder where the file should be: the message names that, not a missing settings folder.
        self.settings.mkdir(parents=True)
        before = self.tree()
        code, out, err = self.run_installer("--set-folder", "clap=/opt/clap")
        self.assertEqual((code, out), (1, ""))
        self.assertIn("%s is not a settings file that can be read and rewritten" % self.settings, err)
        self.assertNotIn("does not exist", err)
        self.assertEqual(self.tree(), before)

    def test_the_window_without_a_display_says_so_and_writes_nothing(self):
        self.settings.parent.mkdir(parents=True)
        before = self.tree()
        code, out, err = self.run_installer()
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "vl_installer: no X display (DISPLAY is not set); see --help for the command line\n")
        self.assertEqual(self.tree(), before, "not even the settings file is created")

        # A display that does not answer: the window tries it (the stand-in sees it) and gives up the same way.
        server = XServerStandIn()
        self.addCleanup(server.close)
        code, out, err = self.run_installer(display=server.display)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "vl_installer: no X display (cannot open display %s); see --help for the command line\n"
                         % server.display)
        self.assertGreater(server.settled_connections(), 0)
        self.assertEqual(self.tree(), before)

    def test_no_command_connects_to_the_x_server(self):
        self.settings.parent.mkdir(parents=True)
        server = XServerStandIn()
        self.addCleanup(server.close)
        for args in (["--status"], ["--status", "--json"], ["--install"], ["--uninstall", "clap"],
                     ["--set-folder", "vst3=%s" % (self.home / "v")], ["--help"], ["--version"]):
            with self.subTest(args=args):
                code, out, err = self.run_installer(*args, display=server.display)
                self.assertEqual((code, err), (0, ""))
        self.assertEqual(server.settled_connections(), 0)


if __name__ == "__main__":
    unittest.main()
