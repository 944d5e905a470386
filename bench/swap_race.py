#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Scans while another thread keeps swapping a folder for a symbolic link, and counts the
files reported from outside the chosen location. Every such file is one the program could
later delete although the user never chose its folder: the count must be 0.

  swap_race.py --cli build/src/cli/tarnwick-cli [--scans 300]

The tree: loc/d<k>/s/ hold files f<i>.bin; outside/s/ holds copies of them named x<i>.bin.
The racer renames loc/d<k> away and puts a link to outside/ in its place, then puts it back,
without pause, for as long as the scans run. A walk that opens loc/d<k>/s by its path after
the swap lists outside/s: its files show up under their x names.
"""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading


def build_tree(root, folders, files):
    loc, outside = root / "loc", root / "outside"
    for k in range(folders):
        (loc / f"d{k}" / "s").mkdir(parents=True)
    (outside / "s").mkdir(parents=True)
    for i in range(files):
        data = os.urandom(64) * 8
        (loc / f"d{i % folders}" / "s" / f"f{i}.bin").write_bytes(data)
        (outside / "s" / f"x{i}.bin").write_bytes(data)
    return loc, outside


def racer(loc, outside, folders, stop):
    swaps = 0
    while not stop.is_set():
        k = swaps % folders
        real, moved = loc / f"d{k}", loc / f"d{k}.moved"
        try:
            real.rename(moved)
            real.symlink_to(outside)
            real.unlink()
            moved.rename(real)
        except OSError:
            pass
        swaps += 1
    return swaps


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--scans", type=int, default=300)
    parser.add_argument("--folders", type=int, default=8)
    parser.add_argument("--files", type=int, default=200)
    args = parser.parse_args()

    root = pathlib.Path(tempfile.mkdtemp(prefix="tarnwick-race-"))
    try:
        loc, outside = build_tree(root, args.folders, args.files)
        real_loc = os.path.realpath(loc) + "/"
        stop = threading.Event()
        thread = threading.Thread(target=racer, args=(loc, outside, args.folders, stop))
        thread.start()
        bad_scans = bad_files = 0
        try:
            for _ in range(args.scans):
                out = subprocess.run([args.cli, "--mode", "hash", "--format", "json", str(loc)],
                                     capture_output=True, check=True).stdout
                paths = [f["path"] for g in json.loads(out)["groups"] for f in g]
                outside_paths = [p for p in paths if not p.startswith(real_loc)
                                 or os.path.basename(p).startswith("x")]
                bad_files += len(outside_paths)
                bad_scans += bool(outside_paths)
        finally:
            stop.set()
            thread.join()
        print(f"{args.scans} racing scans: {bad_scans} reported files from outside the "
              f"location ({bad_files} files in all)")
        return 1 if bad_files else 0
    finally:
        for path in (root / "loc").glob("d*"):
            if path.is_symlink():
                path.unlink()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
