# The command line as scripts and administrators use it: results as JSON, verify, dry runs, bounded waits,
# other copies hosts may load, system-wide installs, and output that cannot be written.
import fcntl
import json
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import FORMATS, REPO_ROOT, bundle_path, install_folder

INSTALLER = os.environ.get("VL_INSTALLER", str(REPO_ROOT / "build" / "vl_installer"))
VERSION = "2.3.0"


class CommandLineFixture(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="vl-cli-", dir="/tmp"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = self.root / "home"
        self.home.mkdir()
        self.system = self.root / "system"
        self.system.mkdir()
        (self.home / "Music" / "Veltrona").mkdir(parents=True)

    def environment(self, **extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.home), "LANG": "C.UTF-8",
               "VL_SYSTEM_ROOT": str(self.system)}
        env.update(extra)
        return env

    def run_installer(self, *args, env=None, **options):
        result = subprocess.run([INSTALLER, *args], env=env or self.environment(), cwd=self.home,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, **options)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def run_json(self, *args, env=None):
        code, out, err = self.run_installer("--json", *args, env=env)
        self.assertNotIn("\r", out)
        return code, json.loads(out), err

    def tree(self):
        return {str(p): (p.read_bytes() if p.is_file() and not p.is_symlink() else None)
                for p in self.root.rglob("*")}


class ScriptedCommandLineTest(CommandLineFixture):
    def test_install_twice_is_installed_then_unchanged_without_rewriting(self):
        code, rows, err = self.run_json("--install")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([(r["format"], r["action"], r["state"], r["version"], r["error"]) for r in rows],
                         [(fmt, "installed", "installed", VERSION, None) for fmt in FORMATS])
        self.assertEqual([r["folder"] for r in rows], [str(install_folder(self.home, fmt)) for fmt in FORMATS])
        inodes = {fmt: bundle_path(self.home, fmt).stat().st_ino for fmt in FORMATS}

        code, rows, err = self.run_json("--install=all")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([r["action"] for r in rows], ["unchanged"] * len(FORMATS))
        self.assertEqual({fmt: bundle_path(self.home, fmt).stat().st_ino for fmt in FORMATS}, inodes,
                         "an identical bundle is not rewritten")

        # A changed bundle is repaired; uninstalling twice removes, then has nothing to do.
        (bundle_path(self.home, "LV2") / "manifest.ttl").write_text("edited")
        code, rows, err = self.run_json("--install", "lv2")
        self.assertEqual([(r["format"], r["action"]) for r in rows], [("LV2", "installed")])
        code, rows, err = self.run_json("--uninstall", "--", "lv2,clap")
        self.assertEqual([(r["action"], r["state"]) for r in rows], [("removed", "not-installed")] * 2)
        code, rows, err = self.run_json("--uninstall=lv2")
        self.assertEqual((code, [r["action"] for r in rows]), (0, ["unchanged"]))

    def test_verify_exits_0_only_when_every_chosen_format_is_as_carried(self):
        code, out, err = self.run_installer("--verify")
        self.assertEqual(code, 1, "nothing is installed")
        self.assertEqual(self.run_installer("--install", "--quiet"), (0, "", ""))
        self.assertEqual(self.run_installer("--verify")[0], 0)

        (bundle_path(self.home, "LV2") / "manifest.ttl").write_text("edited")
        (bundle_path(self.home, "LV2") / "stray.ttl").write_text("added")
        code, out, err = self.run_installer("--verify", "lv2")
        self.assertEqual((code, err), (1, ""))
        self.assertEqual(out.splitlines(), ["LV2: modified in %s" % install_folder(self.home, "LV2"),
                                            "  changed Quillon.lv2/manifest.ttl", "  extra Quillon.lv2/stray.ttl"])
        self.assertEqual(self.run_installer("--verify", "vst3,clap")[0], 0)
        code, rows, err = self.run_json("--verify", "lv2")
        self.assertEqual((code, rows[0]["state"], rows[0]["changed"], rows[0]["extra"], rows[0]["missing"]),
                         (1, "modified", ["Quillon.lv2/manifest.ttl"], ["Quillon.lv2/stray.ttl"], []))

        # --status compares the same way: a 0-byte CLAP is no installed CLAP.
        bundle_path(self.home, "CLAP").write_bytes(b"")
        code, rows, err = self.run_json("--status")
        self.assertEqual([(r["state"], r["version"]) for r in rows],
                         [("installed", VERSION), ("modified", None), ("modified", None)])
        self.assertEqual(self.run_installer("--verify", "--quiet"), (1, "", ""))

    def test_dry_run_says_what_would_change_and_changes_nothing(self):
        self.run_installer("--install", "clap")
        before = self.tree()
        code, out, err = self.run_installer("--install", "--dry-run")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "VST3: would install %s in %s" % (VERSION, install_folder(self.home, "VST3")),
            "CLAP: %s already installed in %s" % (VERSION, install_folder(self.home, "CLAP")),
            "LV2: would install %s in %s" % (VERSION, install_folder(self.home, "LV2")),
        ])
        code, rows, err = self.run_json("--uninstall", "--dry-run")
        self.assertEqual([r["action"] for r in rows], ["unchanged", "removed", "unchanged"])
        self.assertEqual(self.tree(), before)

    def test_wait_gives_up_on_a_held_lock_naming_it(self):
        lock_path = self.home / ".vl-installer.lock"
        with open(lock_path, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            code, out, err = self.run_installer("--install", "lv2", "--wait", "1")
        self.assertEqual(code, 1)
        self.assertEqual(err, "vl_installer: another run holds %s\n" % lock_path)
        self.assertEqual(out, "LV2: install failed\n")
        self.assertFalse(bundle_path(self.home, "LV2").exists())
        self.assertEqual(self.run_installer("--install", "lv2", "--wait=1")[0], 0)

    def test_status_lists_other_copies_in_the_path_variables_with_versions(self):
        self.run_installer("--install", "lv2,clap")
        lv2_path, clap_path = self.root / "lv2-path", self.root / "clap-path"
        lv2_path.mkdir()
        clap_path.mkdir()
        lv2_copy = lv2_path / "Quillon.lv2"
        shutil.copytree(bundle_path(self.home, "LV2"), lv2_copy)
        # A newer copy: its declared version raised above the carried one's.
        manifest = lv2_copy / "manifest.ttl"
        text = re.sub(r"lv2:minorVersion\s+\d+", "lv2:minorVersion 998", manifest.read_text())
        manifest.write_text(re.sub(r"lv2:microVersion\s+\d+", "lv2:microVersion 4", text))
        shutil.copy(bundle_path(self.home, "CLAP"), clap_path / "Quillon.clap")
        # A system folder counts too, and the user's own folder listed again is not another copy.
        (self.system / "usr" / "lib" / "lv2").mkdir(parents=True)
        shutil.copytree(bundle_path(self.home, "LV2"), self.system / "usr" / "lib" / "lv2" / "Quillon.lv2")
        env = self.environment(LV2_PATH="%s:%s" % (lv2_path, install_folder(self.home, "LV2")),
                               CLAP_PATH=str(clap_path))

        code, rows, err = self.run_json("--status", env=env)
        self.assertEqual((code, err), (0, ""))
        by_format = {r["format"]: r for r in rows}
        self.assertEqual(by_format["LV2"]["otherCopies"], [
            {"path": str(lv2_copy), "version": "998.4"},
            {"path": str(self.system / "usr" / "lib" / "lv2" / "Quillon.lv2"), "version": VERSION},
        ])
        self.assertEqual(by_format["LV2"]["hostsPrefer"], str(lv2_copy), "LV2 hosts load the higher version")
        self.assertEqual(by_format["CLAP"]["otherCopies"], [{"path": str(clap_path / "Quillon.clap"),
                                                             "version": VERSION}])
        self.assertIsNone(by_format["CLAP"]["hostsPrefer"])
        self.assertEqual(by_format["VST3"]["otherCopies"], [])

        code, out, err = self.run_installer("--status", env=env)
        self.assertIn("     also %s 998.4\n" % lv2_copy, out)
        self.assertIn("     hosts prefer %s (the higher version)\n" % lv2_copy, out)
        self.assertIn("     hosts may load either\n", out)

    def test_output_that_cannot_be_written_is_an_error(self):
        for args in (["--status"], ["--status", "--json"], ["--help"], ["--version"], ["--install", "lv2"]):
            with self.subTest(args=args), open("/dev/full", "w") as full:
                result = subprocess.run([INSTALLER, *args], env=self.environment(), stdout=full,
                                        stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"vl_installer: cannot write to standard output", result.stderr)

        # A closed stdout is no place for a lock file, and writing to it fails.
        result = subprocess.run([INSTALLER, "--install", "clap"], env=self.environment(),
                                stderr=subprocess.PIPE, timeout=60, preexec_fn=lambda: os.close(1))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(bundle_path(self.home, "CLAP").is_file())
        self.assertEqual(self.run_installer("--verify", "clap")[0], 0)

    def test_json_gives_a_home_that_is_not_utf8_byte_for_byte(self):
        home = Path(os.fsdecode(bytes(self.root) + b"/caf\xe9"))
        (home / "Music" / "Veltrona").mkdir(parents=True)
        env = self.environment(HOME=os.fsencode(str(home)))
        result = subprocess.run([INSTALLER, "--install", "lv2", "--json"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertIn(b'"folder": "%s/caf\\u00e9/.lv2"' % bytes(self.root), result.stdout)
        self.assertTrue((home / ".lv2" / "Quillon.lv2").is_dir(), "the bundle went to the folder with the raw byte")


class SystemInstallTest(CommandLineFixture):
    def system_folder(self, fmt):
        return self.system / {"VST3": "usr/local/lib/vst3", "CLAP": "usr/lib/clap", "LV2": "usr/local/lib/lv2"}[fmt]

    @unittest.skipUnless(os.geteuid() == 0, "--system needs root")
    def test_system_install_is_readable_by_everyone_under_umask_077(self):
        result = subprocess.run([INSTALLER, "--install", "--system", "--json"], env=self.environment(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                                preexec_fn=lambda: os.umask(0o077))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        rows = json.loads(result.stdout)
        self.assertEqual([(r["folder"], r["action"]) for r in rows],
                         [(str(self.system_folder(fmt)), "installed") for fmt in FORMATS])
        for fmt in FORMATS:
            bundle = self.system_folder(fmt) / ("Quillon" + {"VST3": ".vst3", "CLAP": ".clap", "LV2": ".lv2"}[fmt])
            for path in [bundle, *bundle.rglob("*")] if bundle.is_dir() else [bundle]:
                # Folders 0755; files the archive's mode (0644, or 0755 for the binaries it marks so).
                mode = stat.S_IMODE(path.lstat().st_mode)
                self.assertIn(mode, (0o755,) if path.is_dir() else (0o644, 0o755), path)
            self.assertEqual(stat.S_IMODE(self.system_folder(fmt).stat().st_mode), 0o755)
        self.assertFalse((self.home / "Music" / "Veltrona" / "PluginManagerSettings.txt").exists(),
                         "a system-wide run reads and writes no settings")
        self.assertEqual(self.run_installer("--verify", "--system")[0], 0)
        code, rows, err = self.run_json("--status", "--system")
        self.assertEqual([r["state"] for r in rows], ["installed"] * len(FORMATS))
        self.assertEqual(self.run_json("--uninstall", "--system")[0], 0)
        self.assertEqual([p.name for p in self.system_folder("LV2").iterdir()], [])

    def test_system_is_refused_for_an_ordinary_user_and_with_set_folder(self):
        command = [INSTALLER, "--install", "--system"]
        if os.geteuid() == 0:
            command = ["sh", str(REPO_ROOT / "scripts" / "run_unprivileged.sh"), *command]
        before = self.tree()
        result = subprocess.run(command, env=self.environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=60)
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertIn(b"vl_installer: --system", result.stderr)
        self.assertIn(b"needs root", result.stderr)
        code, out, err = self.run_installer("--system", "--set-folder", "lv2=/x")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("'--system'", err)
        self.assertEqual(self.tree(), before)


if __name__ == "__main__":
    unittest.main()
