#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""dupeGuru's picture mode run headless on one folder: prints its groups as JSON.

Runs the engine of the Debian package (its Qt reader, its block comparison of every pair)
without its window, so the bench can score it on the same labelled set.
"""
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, "/usr/share/dupeguru")
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from PyQt5.QtWidgets import QApplication  # noqa: E402

from core.engine import get_groups  # noqa: E402
from core.pe import matchblock  # noqa: E402
from qt.pe.photo import File  # noqa: E402

EXTENSIONS = {".jpg", ".jpeg", ".png", ".webp", ".bmp", ".gif", ".tif", ".tiff"}


def main():
    folder, threshold = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 95
    app = QApplication([])  # noqa: F841 - the image readers want one
    paths = sorted(os.path.join(root, name) for root, _, names in os.walk(folder)
                   for name in names if os.path.splitext(name)[1].lower() in EXTENSIONS)
    pictures = [File(path) for path in paths]
    for picture in pictures:
        picture.is_ref = False  # set by its folder scan, which is not used here
    with tempfile.TemporaryDirectory() as scratch:
        start = time.monotonic()
        matches = matchblock.getmatches(pictures, os.path.join(scratch, "cache.db"), threshold,
                                        match_scaled=True)
        groups = get_groups(matches)
        elapsed = time.monotonic() - start
    print(json.dumps({"seconds": elapsed, "pictures": len(paths),
                      "groups": [[str(f.path) for f in g] for g in groups]}))


if __name__ == "__main__":
    main()
