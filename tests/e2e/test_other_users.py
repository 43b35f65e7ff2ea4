# Root, shared folders and other users, on the real command line (no display): another user's attempts to
# steer root through links and shared folders, with canary files in a root-only folder checked afterwards;
# and what a run leaves on disk for modes, settings files and folders it was not asked to make.
import os
import pwd
import shutil
import stat
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import bundle_path, install_folder

INSTALLER = os.environ.get("VL_INSTALLER", str(Path(__file__).resolve().parents[2] / "build" / "vl_installer"))
USER = "vl-tests"
PREFIX = ".vl-installer-staging-"


def is_root():
    return os.geteuid() == 0


def ensure_user():
    """The unprivileged user that plays the attacker (created as scripts/run_unprivileged.sh does)."""
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", USER], check=True)
        return pwd.getpwnam(USER)


# A loop run as the other user for a while: plants stale areas and swaps every staging area or install folder
# that appears in its folder for a link to the canaries (each real one is moved aside once, so that the folder
# stays small however long the loop runs).
SWAPPER = r"""
import os, sys, time
folder, target, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
end = time.monotonic() + seconds
n = 0
while time.monotonic() < end:
    n += 1
    planted = os.path.join(folder, ".vl-installer-staging-evil%02d" % (n % 50))
    try:
        os.makedirs(planted + "/new", exist_ok=True)
        open(planted + ".lock", "a").close()
    except OSError:
        pass
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        swappable = (name.startswith(".vl-installer-staging-") and not name.endswith(".lock")) or name == "vst3"
        if swappable and ".gone" not in name and not os.path.islink(path):
            try:
                os.rename(path, path + ".gone%d" % n)
                os.symlink(target, path)
            except OSError:
                pass
"""


class OtherUsersTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="vl-users-", dir="/tmp"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = self.root / "home"
        (self.home / "Music" / "Veltrona").mkdir(parents=True)
        self.settings = self.home / "Music" / "Veltrona" / "PluginManagerSettings.txt"

        # Canaries in a folder only their owner may enter.
        self.canaries = self.root / "private"
        self.canaries.mkdir(mode=0o700)
        os.chmod(self.canaries, 0o700)
        self.canary_files = {}
        for name in ("secret.txt", "other.txt"):
            path = self.canaries / name
            path.write_text("canary " + name)
            os.chmod(path, 0o600)
            self.canary_files[path] = path.read_bytes()

    def run_installer(self, *args, home=None, umask=None, cwd=None):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home or self.home), "LANG": "C.UTF-8"}
        result = subprocess.run([INSTALLER, *args], env=env, cwd=cwd or self.home, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60,
                                preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def set_folder(self, fmt, path):
        code, out, err = self.run_installer("--set-folder", "%s=%s" % (fmt, path))
        self.assertEqual(code, 0, err)

    def assert_canaries_intact(self):
        me = os.geteuid()
        self.assertEqual(sorted(p.name for p in self.canaries.iterdir()), sorted(p.name for p in self.canary_files))
        self.assertEqual(stat.S_IMODE(os.lstat(self.canaries).st_mode), 0o700)
        for path, content in self.canary_files.items():
            info = os.lstat(path)
            self.assertTrue(stat.S_ISREG(info.st_mode), path)
            self.assertEqual(path.read_bytes(), content)
            self.assertEqual((stat.S_IMODE(info.st_mode), info.st_uid), (0o600, me), path)

    def tree(self, top):
        return {str(p): (p.read_bytes() if p.is_file() and not p.is_symlink() else os.path.islink(p))
                for p in Path(top).rglob("*")}

    def owned_by_user(self, name, mode=0o755):
        user = ensure_user()
        os.chmod(self.root, 0o755)
        folder = self.root / name
        folder.mkdir()
        os.chown(folder, user.pw_uid, user.pw_gid)
        os.chmod(folder, mode)
        return folder

    def swapper(self, folder, seconds):
        """The other user's swapping loop, running in the background."""
        # Started as the user directly (not through runuser, whose child would outlive a kill), with the
        # system's Python, which the user can reach.
        user = ensure_user()
        process = subprocess.Popen(["/usr/bin/python3", "-c", SWAPPER, str(folder), str(self.canaries), str(seconds)],
                                   user=user.pw_uid, group=user.pw_gid, extra_groups=[], cwd="/",
                                   env={"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        return process


@unittest.skipUnless(is_root(), "needs root: the cases are another user against root's runs")
class AgainstRoot(OtherUsersTest):
    def test_the_other_users_folder_is_refused_while_it_swaps_areas_and_the_install_folder(self):
        shared = self.owned_by_user("theirs")
        self.set_folder("VST3", shared / "vst3")

        # A stale area planted before the first run, and a link where the install folder should be.
        (shared / (PREFIX + "dead01") / "new").mkdir(parents=True)
        (shared / (PREFIX + "dead01.lock")).touch()
        (shared / "vst3").symlink_to(self.canaries)
        swapper = self.swapper(shared, 60)

        for run in range(50):
            code, out, err = self.run_installer(*(["--install", "vst3"] if run % 5 == 0 else ["--status"]))
            if run % 5 == 0:
                self.assertEqual(code, 1, out + err)
                self.assertIn("VST3: %s is writable by other users; refused when running as root" % shared, err)
            else:
                self.assertEqual(code, 0, err)
            self.assert_canaries_intact()

        swapper.kill()
        self.assert_canaries_intact()

    def test_a_shared_parent_writable_by_everyone_is_refused_and_nothing_is_written(self):
        shared = self.root / "shared"
        shared.mkdir()
        os.chmod(shared, 0o777)
        self.set_folder("VST3", shared / "vst3")
        before = self.tree(self.root)

        code, out, err = self.run_installer("--install", "vst3")
        self.assertEqual(code, 1)
        self.assertIn("vl_installer: VST3: %s is writable by other users; refused when running as root\n" % shared, err)
        self.assertEqual(self.tree(self.root), before)

        # Root's own sticky folder (as /tmp) is fine: the same install one level down in the run's own folder.
        self.set_folder("VST3", self.root / "mine" / "vst3")
        code, out, err = self.run_installer("--install", "vst3")
        self.assertEqual(code, 0, err)

    def test_root_with_another_users_home_is_refused_before_anything_is_written(self):
        user = ensure_user()
        theirs = self.owned_by_user("alice-home")
        (theirs / "Music" / "Veltrona").mkdir(parents=True)
        os.chown(theirs / "Music", user.pw_uid, user.pw_gid)
        os.chown(theirs / "Music" / "Veltrona", user.pw_uid, user.pw_gid)
        before = self.tree(theirs)

        for args in (["--install", "vst3"], ["--status"], ["--set-folder", "VST3=/opt/x"]):
            code, out, err = self.run_installer(*args, home=theirs)
            self.assertEqual(code, 1, args)
            self.assertIn("HOME (%s) belongs to %s: run as %s, or use sudo -H to install for root" % (theirs, USER, USER),
                          err)
            self.assertEqual(self.tree(theirs), before, args)

    def test_a_link_in_place_of_the_run_lock_is_named_and_never_followed(self):
        lock = self.home / ".vl-installer.lock"
        lock.symlink_to(self.canaries / "secret.txt")

        code, out, err = self.run_installer("--install", "vst3")
        self.assertEqual(code, 1)
        self.assertIn("vl_installer: VST3: %s is not our lock file (a link)\n" % lock, err)
        self.assertFalse(bundle_path(self.home, "VST3").exists())
        self.assert_canaries_intact()


class WhatARunLeaves(OtherUsersTest):
    def modes_below(self, top):
        return {str(p.relative_to(top)): stat.S_IMODE(os.lstat(p).st_mode) for p in [Path(top), *Path(top).rglob("*")]}

    def test_modes_under_the_widest_and_the_narrowest_umask(self):
        for umask, ceiling in ((0o000, 0o755), (0o077, 0o700)):
            with self.subTest(umask=oct(umask)):
                code, out, err = self.run_installer("--install", "vst3,lv2", umask=umask)
                self.assertEqual(code, 0, err)
                for fmt in ("VST3", "LV2"):
                    for name, mode in self.modes_below(bundle_path(self.home, fmt)).items():
                        self.assertEqual(mode & ~ceiling, 0, "%s %s %o" % (fmt, name, mode))
                        self.assertEqual(mode & 0o600, 0o600, "%s %s %o" % (fmt, name, mode))
                self.run_installer("--uninstall", "vst3,lv2")
                for fmt in ("VST3", "LV2"):
                    shutil.rmtree(install_folder(self.home, fmt))

    def test_a_private_settings_file_stays_private_and_a_read_only_one_is_kept(self):
        self.run_installer("--status")
        os.chmod(self.settings, 0o600)
        self.set_folder("VST3", self.root / "vst3")
        self.assertEqual(stat.S_IMODE(os.stat(self.settings).st_mode), 0o600)
        self.assertIn(str(self.root / "vst3"), self.settings.read_text())

        os.chmod(self.settings, 0o400)
        before = self.settings.read_bytes()
        code, out, err = self.run_installer("--set-folder", "VST3=%s" % (self.root / "elsewhere"))
        self.assertEqual(code, 1)
        self.assertIn("is read-only", err)
        self.assertEqual(self.settings.read_bytes(), before)
        self.assertEqual(stat.S_IMODE(os.stat(self.settings).st_mode), 0o400)

    def test_status_makes_no_folder_and_an_install_only_its_own(self):
        self.run_installer("--status")
        text = self.settings.read_text()
        text = text.replace(str(install_folder(self.home, "VST3")), "~nobody/x")
        others = Path(os.path.expanduser("~nobody")) / "x"
        self.assertFalse(others.exists())
        text = text.replace(str(install_folder(self.home, "CLAP")), "relative/clap")
        self.settings.write_text(text)
        before = self.tree(self.root)

        code, out, err = self.run_installer("--status")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.tree(self.root), before)
        self.assertFalse(others.exists())

        code, out, err = self.run_installer("--install", "lv2")
        self.assertEqual(code, 0, err)
        made = sorted(set(self.tree(self.root)) - set(before))
        lv2 = str(install_folder(self.home, "LV2"))
        self.assertTrue(made and all(p == lv2 or p.startswith(lv2 + "/") for p in made), made)


@unittest.skipUnless(is_root(), "needs root: root puts into a user's bundle what the user cannot delete")
class UndeletableLeftovers(OtherUsersTest):
    def run_as_user(self, *args):
        env = ["env", "PATH=" + os.environ.get("PATH", "/usr/bin:/bin"), "HOME=" + str(self.user_home), "LANG=C.UTF-8"]
        result = subprocess.run(["runuser", "-u", USER, "--", *env, INSTALLER, *args], cwd=self.user_home,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_an_area_the_user_cannot_remove_is_said_with_its_path_at_every_start_until_it_goes(self):
        self.user_home = self.owned_by_user("user-home", 0o700)
        code, out, err = self.run_as_user("--install", "vst3")
        self.assertEqual(code, 0, err)

        # A root-owned folder, with a file, inside the user's bundle: the old bundle cannot be deleted whole.
        stuck = bundle_path(self.user_home, "VST3") / "Contents" / "root-only"
        stuck.mkdir()
        (stuck / "file").write_text("root's")

        code, out, err = self.run_as_user("--install", "vst3")
        self.assertEqual(code, 0, err)
        self.assertFalse((bundle_path(self.user_home, "VST3") / "Contents" / "root-only").exists())
        areas = [p for p in self.user_home.iterdir() if p.name.startswith(PREFIX) and not p.name.endswith(".lock")]
        self.assertEqual(len(areas), 1, areas)
        said = "could not remove the staging area %s (permission denied)" % areas[0]
        self.assertEqual(err.count(said), 1, err)

        # Every later start tries again and says it again, once; once it can go, it goes without a word.
        code, out, err = self.run_as_user("--status")
        self.assertEqual((code, err.count(said)), (0, 1), err)
        code, out, err = self.run_as_user("--uninstall", "vst3")
        self.assertEqual((code, err.count(said)), (0, 1), err)
        for left in areas[0].rglob("root-only"):
            shutil.rmtree(left)
        code, out, err = self.run_as_user("--status")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([p.name for p in self.user_home.iterdir() if p.name.startswith(".vl-installer")], [])


if __name__ == "__main__":
    unittest.main()
