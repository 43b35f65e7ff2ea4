#!/usr/bin/env python3
"""Unpacks a payload archive the way the installer lays it out, modes included:

    unpack_payload.py ARCHIVE DEST TOP

Fails unless every entry lies under the single top-level name TOP (the bundle or the binary).
"""

import os
import sys
import zipfile

archive, dest, top = sys.argv[1:4]

with zipfile.ZipFile(archive) as z:
    tops = {name.split("/")[0] for name in z.namelist()}
    if tops != {top}:
        sys.exit("FAIL: %s holds %s at the top, not just %s" % (archive, sorted(tops), top))
    for info in z.infolist():
        path = z.extract(info, dest)
        os.chmod(path, (info.external_attr >> 16) & 0o777)
