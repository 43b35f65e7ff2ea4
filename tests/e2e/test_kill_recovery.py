# kill -9 at random moments of installs and uninstalls by the real executable's command line, slowed down with
# strace's delay injection: every bundle is then complete-old, complete-new or absent, and the next run leaves
# nothing of the killed one behind. Where the file system refuses RENAME_EXCHANGE (injected), a kill at any step
# of the two-rename fallback leaves, after the next start, every bundle complete-old or complete-new.
import hashlib
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from harness import FORMATS, bundle_path, payload_archive

INSTALLER = os.environ.get("VL_INSTALLER", str(Path(__file__).resolve().parents[2] / "build" / "vl_installer"))

# The calls with which a run changes the disk; each is held back so that kills land between them. Opening
# files is not among them: the loader opens many before the program starts.
SLOWED = "mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,fsync,fallocate,flock,utimensat"
DELAY_MICROSECONDS = 15000
TRIALS = 8

# As some network and older file systems answer RENAME_EXCHANGE.
REFUSE_EXCHANGE = ["-e", "inject=renameat2:error=EINVAL:delay_exit=%d" % DELAY_MICROSECONDS]
# Each format's thread then renames three times: its swap record into place, the old bundle out, the new one in.
FALLBACK_RENAMES = 3


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def snapshot(path):
    """A bundle as {relative path: digest of the contents, or None for a folder}; None when it is absent."""
    if not os.path.lexists(path):
        return None
    if path.is_file():
        return {".": digest(path.read_bytes())}
    tree = {}
    for item in sorted(path.rglob("*")):
        tree[str(item.relative_to(path))] = None if item.is_dir() else digest(item.read_bytes())
    return tree


def archive_tree(fmt):
    """The bundle as the embedded archive holds it, in the form snapshot() gives."""
    prefix = bundle_path(Path("/"), fmt).name
    tree = {}
    with zipfile.ZipFile(payload_archive(fmt)) as archive:
        for entry in archive.infolist():
            name = entry.filename.rstrip("/")
            if name == prefix:
                if not entry.is_dir():
                    return {".": digest(archive.read(entry))}
                continue
            tree[name[len(prefix) + 1:]] = None if entry.is_dir() else digest(archive.read(entry))
    return tree


def leftovers(home):
    """Anything below home that the installer made for itself (staging areas, locks)."""
    return sorted(str(p.relative_to(home)) for p in home.rglob(".vl-installer*"))


class KillRecoveryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        probe = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "inject=mkdir:delay_exit=1", "true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if probe.returncode != 0:
            raise unittest.SkipTest("strace cannot trace here: " + probe.stderr.decode(errors="replace"))
        cls.new = {fmt: archive_tree(fmt) for fmt in FORMATS}
        seed = int(os.environ.get("VL_KILL_SEED", time.time_ns() % 100000))
        print("\n[e2e] kill moments from seed %d (VL_KILL_SEED to repeat)" % seed, flush=True)
        cls.random = random.Random(seed)

    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="vl-kill-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def fresh_home(self, name):
        home = self.root / name
        home.mkdir()
        return home

    def env(self, home):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home), "LANG": "C.UTF-8"}

    def run_installer(self, home, *args):
        result = subprocess.run([INSTALLER, *args], env=self.env(home), cwd=home, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result.stderr.decode(errors="replace")

    def slowed(self, home, *args, injected=()):
        """The installer under strace, every disk-changing call delayed; in a session of its own, to be killed."""
        return subprocess.Popen(
            ["strace", "-f", "-o", "/dev/null", "-e", "trace=" + SLOWED,
             # One injection per call: an injected one also carries its delay.
             "-e", "inject=%s:delay_exit=%d" % (SLOWED.replace(",renameat2", "") if injected else SLOWED,
                                                DELAY_MICROSECONDS),
             *injected, "--", INSTALLER, *args],
            env=self.env(home), cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)

    def wait_group_gone(self, group):
        """strace can end before its tracee has; the killed installer holds its locks until it is gone too."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                os.killpg(group, 0)
            except ProcessLookupError:
                return
            time.sleep(0.01)
        self.fail("the killed run's processes are still there")

    def kill_group(self, process):
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=30)
        self.wait_group_gone(process.pid)

    def install_old_bundles(self, home):
        """The current bundles, each changed so that it differs from the archive's: an older version."""
        self.run_installer(home, "--install")
        old = {}
        for fmt in FORMATS:
            bundle = bundle_path(home, fmt)
            if bundle.is_dir():
                (bundle / "old-only.txt").write_text("only the old version had me")
                for item in bundle.rglob("*.ttl"):
                    item.write_text("# old\n" + item.read_text())
            else:
                bundle.write_bytes(b"old " + bundle.read_bytes())
            old[fmt] = snapshot(bundle)
            self.assertNotEqual(old[fmt], self.new[fmt])
        return old

    def full_run_seconds(self, *args, prepare, injected=()):
        home = self.fresh_home("timing-" + args[0].strip("-") + ("-injected" if injected else ""))
        prepare(home)
        start = time.monotonic()
        process = self.slowed(home, *args, injected=injected)
        self.assertEqual(process.wait(timeout=120), 0)
        return time.monotonic() - start

    def kill_trials(self, command, prepare, allowed, injected=(), allowed_after_start=None):
        """Runs command slowed down and kills it at spread-out random moments; after each kill every bundle must
        be one of allowed(fmt, before), and the next run must leave nothing behind (and, where given, every
        bundle one of allowed_after_start(fmt, before))."""
        duration = self.full_run_seconds(command, prepare=prepare, injected=injected)
        killed_with_leftovers = 0
        for trial in range(TRIALS):
            home = self.fresh_home("%s-%d%s" % (command.strip("-"), trial, "-injected" if injected else ""))
            before = prepare(home)
            moment = duration * (trial + self.random.random()) / TRIALS
            process = self.slowed(home, command, injected=injected)
            time.sleep(moment)
            self.kill_group(process)

            for fmt in FORMATS:
                state = snapshot(bundle_path(home, fmt))
                self.assertIn(state, allowed(fmt, before),
                              "%s after a kill at %.2f s of %s: neither whole nor absent" % (fmt, moment, command))
            if leftovers(home):
                killed_with_leftovers += 1

            # Any command is a run that clears what the killed one left; then an install completes cleanly.
            self.run_installer(home, "--status")
            self.assertEqual(leftovers(home), [], "after --status following a kill at %.2f s" % moment)
            if allowed_after_start is not None:
                for fmt in FORMATS:
                    self.assertIn(snapshot(bundle_path(home, fmt)), allowed_after_start(fmt, before),
                                  "%s after the start following a kill at %.2f s" % (fmt, moment))
            self.run_installer(home, "--install")
            for fmt in FORMATS:
                self.assertEqual(snapshot(bundle_path(home, fmt)), self.new[fmt], fmt)
            self.assertEqual(leftovers(home), [])

        # The kills must have caught runs in the middle, or this proved nothing.
        self.assertGreater(killed_with_leftovers, 0, "no kill landed while a run had its staging areas")

    def test_kill_during_install_leaves_each_bundle_old_new_or_absent(self):
        self.kill_trials("--install", prepare=self.install_old_bundles,
                         allowed=lambda fmt, old: (old[fmt], self.new[fmt], None))

    def test_kill_during_uninstall_leaves_each_bundle_whole_or_absent(self):
        def prepare(home):
            self.run_installer(home, "--install")
            return None

        self.kill_trials("--uninstall", prepare=prepare, allowed=lambda fmt, _: (self.new[fmt], None))


    def test_kill_during_a_fallback_swap_leaves_each_bundle_old_or_new_after_the_next_start(self):
        self.kill_trials("--install", prepare=self.install_old_bundles, injected=REFUSE_EXCHANGE,
                         allowed=lambda fmt, old: (old[fmt], self.new[fmt], None),
                         allowed_after_start=lambda fmt, old: (old[fmt], self.new[fmt]))

    def test_kill_at_each_rename_of_the_fallback_swap_is_put_right_by_the_next_start(self):
        """Each format's run is killed just before its n-th rename: the record's, the old bundle's, the new one's."""
        absent_after_kill = 0
        for step in range(1, FALLBACK_RENAMES + 1):
            home = self.fresh_home("fallback-rename-%d" % step)
            old = self.install_old_bundles(home)
            process = subprocess.Popen(
                ["strace", "-f", "-o", "/dev/null", *REFUSE_EXCHANGE,
                 "-e", "inject=renameat:error=EINTR:signal=SIGKILL:when=%d" % step, "--", INSTALLER, "--install"],
                env=self.env(home), cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            self.assertEqual(process.wait(timeout=120), -signal.SIGKILL, "not killed before rename %d" % step)
            self.wait_group_gone(process.pid)

            missing = [fmt for fmt in FORMATS if snapshot(bundle_path(home, fmt)) is None]
            absent_after_kill += len(missing)

            said = self.run_installer(home, "--status")
            for fmt in FORMATS:
                self.assertIn(snapshot(bundle_path(home, fmt)), (old[fmt], self.new[fmt]),
                              "%s after a kill before rename %d and the next start" % (fmt, step))
            for fmt in missing:
                self.assertIn(fmt + ": finished putting the new bundle", said, "rename %d: %s" % (step, said))
            self.assertEqual(leftovers(home), [], "after a kill before rename %d" % step)

        # The kill between the two renames must have caught a bundle out of its folder, or this proved nothing.
        self.assertGreater(absent_after_kill, 0)


    def overlay_home(self, name, prepare):
        """A home folder that is an overlay mount whose lower layer holds what prepare(lower) made there; unmounted
        when the test ends, however it ends. Skips where this machine does not allow the mount."""
        base = self.fresh_home(name)
        layers = {layer: base / layer for layer in ("lower", "upper", "work", "home")}
        for folder in layers.values():
            folder.mkdir()
        before = prepare(layers["lower"])
        options = "lowerdir=%s,upperdir=%s,workdir=%s" % (layers["lower"], layers["upper"], layers["work"])
        mounted = subprocess.run(["mount", "-t", "overlay", "overlay", "-o", options, str(layers["home"])],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if mounted.returncode != 0:
            self.skipTest("overlay mounts are not allowed here: " + mounted.stdout.decode(errors="replace").strip())
        self.addCleanup(lambda: subprocess.run(["umount", str(layers["home"])]).returncode == 0
                        or subprocess.run(["umount", "-l", str(layers["home"])]))
        return layers["home"], before

    def test_bundles_in_an_overlays_lower_layer_are_updated_and_removed_and_kills_are_put_right(self):
        if os.geteuid() != 0:
            self.skipTest("overlay mounts need root here")

        # Without a kill: the lower layer's bundles are replaced, then removed, and nothing is left over.
        home, _ = self.overlay_home("overlay-plain", self.install_old_bundles)
        self.run_installer(home, "--install")
        for fmt in FORMATS:
            self.assertEqual(snapshot(bundle_path(home, fmt)), self.new[fmt], fmt)
        self.run_installer(home, "--uninstall")
        for fmt in FORMATS:
            self.assertIsNone(snapshot(bundle_path(home, fmt)), fmt)
        self.assertEqual(leftovers(home), [])

        # Killed at spread-out moments of an update and of an uninstall: the next start finishes any removal the
        # record names, so every bundle is then whole (and absent only where an uninstall was running).
        for command in ("--install", "--uninstall"):
            timing, _ = self.overlay_home("overlay-timing" + command, self.install_old_bundles)
            start = time.monotonic()
            self.assertEqual(self.slowed(timing, command).wait(timeout=120), 0)
            duration = time.monotonic() - start

            for trial in range(TRIALS // 2):
                home, old = self.overlay_home("overlay%s-%d" % (command, trial), self.install_old_bundles)
                moment = duration * (trial + self.random.random()) / (TRIALS // 2)
                process = self.slowed(home, command)
                time.sleep(moment)
                self.kill_group(process)

                self.run_installer(home, "--status")
                for fmt in FORMATS:
                    whole = (old[fmt], self.new[fmt]) if command == "--install" else (old[fmt], None)
                    self.assertIn(snapshot(bundle_path(home, fmt)), whole,
                                  "%s after a kill at %.2f s of %s on an overlay" % (fmt, moment, command))
                self.assertEqual(leftovers(home), [], "after a kill at %.2f s of %s" % (moment, command))


if __name__ == "__main__":
    unittest.main()
