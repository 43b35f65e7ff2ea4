#!/usr/bin/env python3
"""The payload archives' entry times follow the payload's commits:

    check_entry_times.py SOURCE_DIR [cmake]

scripts/payload_epoch.cmake takes the commit time of the last commit that changed payload/ (SOURCE_DATE_EPOCH
or a fixed date without git), and scripts/make_payload_archive.py stamps every entry with it, so an archive
built from a later commit carries later times."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

SOURCE = Path(sys.argv[1]).resolve()
CMAKE = sys.argv[2] if len(sys.argv) > 2 else "cmake"
PACK = SOURCE / "scripts" / "make_payload_archive.py"
EPOCH = SOURCE / "scripts" / "payload_epoch.cmake"
FIXED = 1795176000  # 2026-11-20 12:00 UTC
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def epoch_of(checkout, work, **env):
    out = work / "epoch.txt"
    environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    environment.update(env)
    subprocess.run([CMAKE, "-DSOURCE_DIR=%s" % checkout, "-DOUT=%s" % out, "-P", str(EPOCH)], env=environment,
                   check=True)
    return int(out.read_text())


def commit(repo, path, when):
    (repo / path).parent.mkdir(parents=True, exist_ok=True)
    (repo / path).write_text("changed at %d\n" % when)
    env = dict(os.environ, GIT_AUTHOR_DATE="@%d +0000" % when, GIT_COMMITTER_DATE="@%d +0000" % when,
               GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@example")
    subprocess.run(["git", "-C", str(repo), "add", "-A"], check=True)
    subprocess.run(["git", "-C", str(repo), "commit", "-q", "-m", path], env=env, check=True)


def archive_times(work, epoch_file, name):
    source = work / "file.txt"
    source.write_text("payload\n")
    out = work / name
    subprocess.run([sys.executable, str(PACK), "--mtime-file", str(epoch_file), str(out), "Bundle/=",
                    "Bundle/file.txt=%s" % source], check=True)
    with zipfile.ZipFile(out) as archive:
        return {info.filename: info.date_time for info in archive.infolist()}


with tempfile.TemporaryDirectory(prefix="vl-payload-times-") as temp:
    work = Path(temp)
    repo = work / "repo"
    repo.mkdir()
    subprocess.run(["git", "init", "-q", str(repo)], check=True)

    first, unrelated, second = 1800000000, 1800500000, 1801000000
    commit(repo, "payload/lv2/dsp.ttl", first)
    commit(repo, "source/other.cpp", unrelated)
    check(epoch_of(repo, work) == first, "a commit outside payload/ moved the payload's time")
    shutil.copy(work / "epoch.txt", work / "first.txt")
    older = archive_times(work, work / "first.txt", "first.zip")

    commit(repo, "payload/VERSION", second)
    check(epoch_of(repo, work) == second, "the payload's time is not its last commit's")
    newer = archive_times(work, work / "epoch.txt", "second.zip")

    check(list(older) == ["Bundle/", "Bundle/file.txt"] and list(newer) == list(older), "entries: %s" % newer)
    for name in older:
        check(older[name] == time.gmtime(first)[:6], "%s of the first archive: %s" % (name, older[name]))
        check(newer[name] == time.gmtime(second)[:6], "%s of the second archive: %s" % (name, newer[name]))
        check(newer[name] > older[name], "%s is not later in the archive of the later commit" % name)

    # Sources without git (an unpacked tarball): SOURCE_DATE_EPOCH, else the fixed date.
    plain = work / "plain"
    plain.mkdir()
    check(epoch_of(plain, work, SOURCE_DATE_EPOCH="1802000000") == 1802000000, "SOURCE_DATE_EPOCH is not used")
    check(epoch_of(plain, work) == FIXED, "without git nor SOURCE_DATE_EPOCH the date is not the fixed one")

    # A time zip cannot store is refused, not wrapped.
    refused = subprocess.run([sys.executable, str(PACK), "--mtime", "100", str(work / "x.zip"), "Bundle/="],
                             stderr=subprocess.PIPE)
    check(refused.returncode == 1 and b"outside the years zip can store" in refused.stderr,
          "a time before 1980 was accepted: %s" % refused.stderr)

for failure in failures:
    print("FAIL: %s" % failure)
if failures:
    sys.exit(1)
print("PASS: a later payload commit gives later entry times")
