#!/usr/bin/env python3
"""Writes one payload archive with exactly the given entries, in the given order:

    make_payload_archive.py [--mtime SECONDS | --mtime-file FILE] OUT.zip NAME=SOURCE ... NAME/=

A name ending in "/" is a directory entry (no source). Files are always deflated, directories stored.
Entries are marked as made on Unix: directories and ELF files get mode 0755, everything else 0644.
Every entry carries the same time, given in seconds since 1970 (the build passes the commit time of the
payload's sources) and stored as UTC, so the same inputs give the same bytes and a later commit later dates.
"""

import os
import stat
import sys
import time
import zipfile

DEFAULT_MTIME = 1795176000  # 2026-11-20 12:00:00 UTC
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


def zip_time(text, where):
    try:
        seconds = int(text.strip())
    except ValueError:
        fail("%s is not a number of seconds: '%s'" % (where, text.strip()))

    # Zip's MS-DOS times count from 1980 in steps of two seconds.
    if not 315532800 <= seconds < 4354819200:
        fail("%s is outside the years zip can store: %d" % (where, seconds))

    return time.gmtime(seconds)[:6]


def make_entry(name, mode, method, date_time):
    info = zipfile.ZipInfo(name, date_time=date_time)
    info.create_system = UNIX
    info.external_attr = mode << 16
    info.compress_type = method
    return info


def main(argv):
    args = argv[1:]
    date_time = zip_time(str(DEFAULT_MTIME), "the default time")

    if args and args[0] in ("--mtime", "--mtime-file"):
        if len(args) < 2:
            fail("%s needs a value" % args[0])

        if args[0] == "--mtime":
            date_time = zip_time(args[1], "--mtime")
        else:
            with open(args[1]) as f:
                date_time = zip_time(f.read(), args[1])

        args = args[2:]

    if len(args) < 2:
        fail("usage: make_payload_archive.py [--mtime SECONDS | --mtime-file FILE] OUT.zip NAME=SOURCE ... "
             "(a directory as NAME/=)")

    out_path = args[0]
    entries = []

    for arg in args[1:]:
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
                archive.writestr(make_entry(name, stat.S_IFDIR | 0o755, zipfile.ZIP_STORED, date_time), b"")
                continue

            with open(source, "rb") as f:
                data = f.read()

            mode = stat.S_IFREG | (0o755 if is_elf(source) else 0o644)
            archive.writestr(make_entry(name, mode, zipfile.ZIP_DEFLATED, date_time), data, compresslevel=9)

    os.replace(temp_path, out_path)


if __name__ == "__main__":
    main(sys.argv)
