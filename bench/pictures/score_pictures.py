#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Similar pictures against dupeGuru on a labelled set: precision, recall and speed.

The set is written by picture_set (its target in the build) from the wallpapers of
gnome-backgrounds: a file's label is its name up to "__" (or the whole
name for an original). Precision counts the pairs put into one group that share a label,
recall the pairs sharing a label that were put into one group.
"""
import argparse
import itertools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def label(path):
    name = os.path.splitext(os.path.basename(path))[0]
    return name.split("__")[0]


def score(groups, files):
    together = set()
    for group in groups:
        for a, b in itertools.combinations(sorted(group), 2):
            together.add((a, b))
    truth = {(a, b) for a, b in itertools.combinations(sorted(files), 2) if label(a) == label(b)}
    right = len(together & truth)
    precision = right / len(together) if together else 1.0
    recall = right / len(truth) if truth else 1.0
    mixed = sum(1 for g in groups if len({label(p) for p in g}) > 1)
    return precision, recall, mixed


def run_tarnwick(cli, folder, similarity, cache):
    env = dict(os.environ, XDG_CACHE_HOME=cache)
    start = time.monotonic()
    out = subprocess.run([cli, "--mode", "pictures", "--similarity", str(similarity),
                          "--format", "json", folder], env=env, check=True,
                         capture_output=True, text=True).stdout
    elapsed = time.monotonic() - start
    groups = [[f["path"] for f in g] for g in json.loads(out)["groups"]]
    return groups, elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default="build/src/cli/tarnwick-cli")
    parser.add_argument("--set", help="the labelled set; written by picture_set when missing")
    parser.add_argument("--set-tool", default="build/src/app/pictures/pictures_bench/picture_set")
    parser.add_argument("--sources", nargs="*", help="pictures the set is made from")
    parser.add_argument("--similarity", type=int, default=90)
    parser.add_argument("--dupeguru-threshold", type=int, default=95)
    parser.add_argument("--no-dupeguru", action="store_true")
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="tarnwick-pictures-")
    try:
        folder = args.set or os.path.join(scratch, "set")
        if not os.path.isdir(folder):
            sources = args.sources or sorted(
                os.path.join("/usr/share/backgrounds/gnome", n)
                for n in os.listdir("/usr/share/backgrounds/gnome")
                if n.endswith((".webp", ".jpg", ".png")))
            subprocess.run([args.set_tool, folder, *sources], check=True,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        files = sorted(os.path.join(folder, n) for n in os.listdir(folder))
        print(f"labelled set: {len(files)} pictures, {len({label(f) for f in files})} originals")
        rows = []
        cache = os.path.join(scratch, "cache")
        subprocess.run(["sync"])
        groups, first = run_tarnwick(args.cli, folder, args.similarity, cache)
        _, again = run_tarnwick(args.cli, folder, args.similarity, cache)
        p, r, mixed = score(groups, files)
        rows.append(("tarnwick-cli", p, r, mixed, len(files) / first, first, again))
        if not args.no_dupeguru and os.path.exists("/usr/share/dupeguru"):
            start = time.monotonic()
            out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "dupeguru_pictures.py"),
                                  folder, str(args.dupeguru_threshold)], check=True,
                                 capture_output=True, text=True).stdout
            elapsed = time.monotonic() - start
            dg = json.loads(out)
            p, r, mixed = score(dg["groups"], files)
            rows.append(("dupeGuru", p, r, mixed, len(files) / elapsed, elapsed, float("nan")))
        print(f"{'tool':14} {'precision':>9} {'recall':>7} {'mixed':>5} {'pict/s':>8} "
              f"{'first s':>8} {'cached s':>8}")
        for name, p, r, mixed, rate, t1, t2 in rows:
            print(f"{name:14} {p:9.3f} {r:7.3f} {mixed:5d} {rate:8.1f} {t1:8.2f} {t2:8.2f}")
        if len(rows) == 2:
            print(f"hashing speed: {rows[0][4] / rows[1][4]:.1f} x dupeGuru; "
                  f"rescan with the cache: {rows[0][5] / rows[0][6]:.1f} x faster")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
