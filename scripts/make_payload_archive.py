#!/usr/bin/env python3
"""Writes one payload archive with exactly the given entries, in the given order:

    make_payload_archive.py OUT.zip NAME=SOURCE ... NAME/=

A name ending in "/" is a directory entry (no source). Files are always deflated, directories stored.
Entries are marked as made on Unix: directories and ELF files get mode 0755, everything else 0644.
Every entry carries the same timestamp, so the same inputs give the same bytes.
"""

import os
import stat
import sys
import zipfile

TIMESTAMP = (2026, 11, 20, 12, 0, 0)
UNIX = 3


def fail(message):
    sys.stderr.write("make_payload_archive.py: %s\n" % message)
    sys.exit(1)


def check_name(name):
    parts = name.rstrip("/").split("/")

    if not name or name.startswith("/") or "\\" in name or any(p in ("", ".", "..") for p in parts):
        fail("bad entry name '%s'" % name)


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def make_entry(name, mode, method):
    info = zipfile.ZipInfo(name, date_time=TIMESTAMP)
    info.create_system = UNIX
    info.external_attr = mode << 16
    info.compress_type = method
    return info


def main(argv):
    if len(argv) < 3:
        fail("usage: make_payload_archive.py OUT.zip NAME=SOURCE ... (a directory as NAME/=)")

    out_path = argv[1]
    entries = []

    for arg in argv[2:]:
        name, sep, source = arg.partition("=")

        if not sep:
            fail("'%s' is not NAME=SOURCE" % arg)

        check_name(name)

        if name.endswith("/"):
            if source:
                fail("directory entry '%s' takes no source" % name)
        elif not os.path.isfile(source):
            fail("source of '%s' is not a file: '%s'" % (name, source))

        if any(name == e[0] for e in entries):
            fail("entry '%s' is given twice" % name)

        entries.append((name, source))

    # Written beside the target and renamed, so an interrupted build never leaves a half archive.
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    temp_path = out_path + ".tmp"

    with zipfile.ZipFile(temp_path, "w") as archive:
        for name, source in entries:
            if name.endswith("/"):
                archive.writestr(make_entry(name, stat.S_IFDIR | 0o755, zipfile.ZIP_STORED), b"")
                continue

            with open(source, "rb") as f:
                data = f.read()

            mode = stat.S_IFREG | (0o755 if is_elf(source) else 0o644)
            archive.writestr(make_entry(name, mode, zipfile.ZIP_DEFLATED), data, compresslevel=9)

    os.replace(temp_path, out_path)


if __name__ == "__main__":
    main(sys.argv)
