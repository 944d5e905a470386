#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Duplicate folders on the bench tree: the groups against rmlint -D, and the time against
a plain whole-content scan of the same folders.

Beside the tree (gen_tree.py's, reused when it is there) a work folder gets a copy of the
tree's largest top-level folder ("copy") and a backup made from that copy with a few
changes ("backup": one byte changed, one file added, one removed, one renamed, each in a
different sub-folder). Both folders are scanned together with the tree.

Figures:
  - folder groups: tarnwick-cli --mode folders against rmlint -D --honour-dir-layout (and,
    with --other-names, --other-names against plain rmlint -D), as sets of groups of paths
    (the groups both find, and those only one finds); rmlint's answers are kept beside the
    work folder and reused;
  - time: --mode folders against --mode hash, both without the hash cache and with the
    page cache warm, the median of --runs; goal: at most 1.2 times the hash mode.

Usage:
  folder_bench.py --cli build/src/cli/tarnwick-cli --tree bench/tree/big
  folder_bench.py --small --runs 3
"""

import argparse
import base64
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_tree  # noqa: E402

TIME_GOAL = 1.2


def progress(text):
    print(text, file=sys.stderr, flush=True)


def folder_size(root):
    """Bytes of the regular files below root; None when a link lies anywhere below it (a
    folder with a link inside is never a duplicate folder, since links are not compared)."""
    size = 0
    for folder, dirs, files in os.walk(root):
        for name in files + dirs:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                return None
            if name in files:
                size += os.lstat(path).st_size
    return size


def largest_plain_folder(tree):
    """The largest folder one or two levels down that holds no link."""
    best, best_size = None, -1
    for top in os.scandir(tree):
        if not top.is_dir(follow_symlinks=False):
            continue
        candidates = [top.path] + [e.path for e in os.scandir(top.path)
                                   if e.is_dir(follow_symlinks=False)]
        for candidate in candidates:
            size = folder_size(candidate)
            if size is not None and size > best_size:
                best, best_size = candidate, size
    return best


def regular_files_by_folder(root):
    found = {}
    for folder, _, files in os.walk(root):
        plain = [n for n in sorted(files) if os.path.isfile(os.path.join(folder, n))
                 and not os.path.islink(os.path.join(folder, n))]
        if plain:
            found[folder] = plain
    return found


def make_work(tree, work):
    """The copy and the changed backup; returns the source folder copied."""
    source = largest_plain_folder(tree)
    if os.path.isdir(work):
        return source
    os.makedirs(work)
    copy, backup = os.path.join(work, "copy"), os.path.join(work, "backup")
    progress(f"copying {source} twice into {work}")
    shutil.copytree(source, copy, symlinks=True)
    shutil.copytree(copy, backup, symlinks=True)
    rng = random.Random(25)
    folders = sorted(regular_files_by_folder(backup).items())
    picks = rng.sample(folders, 4)
    changed_folder, changed_files = picks[0]
    with open(os.path.join(changed_folder, changed_files[0]), "r+b") as f:
        first = f.read(1)
        f.seek(0)
        f.write(bytes([(first[0] if first else 0) ^ 1]))
    with open(os.path.join(picks[1][0], "added-since.txt"), "w") as f:
        f.write("written after the copy\n")
    os.unlink(os.path.join(picks[2][0], picks[2][1][0]))
    os.rename(os.path.join(picks[3][0], picks[3][1][0]),
              os.path.join(picks[3][0], "renamed-" + picks[3][1][0]))
    return source


def timed(argv):
    start = time.monotonic()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - start
    if done.returncode not in (0,):
        sys.exit(f"{argv[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed, done.stdout


def tarnwick_groups(cli, locations, other_names):
    argv = [cli, "--mode", "folders", "--no-cache", "--format", "json", *locations]
    if other_names:
        argv.insert(3, "--other-names")
    _, out = timed(argv)
    def path_of(entry):
        if "path_base64" in entry:  # the exact bytes of a name that is not UTF-8
            return os.fsdecode(base64.b64decode(entry["path_base64"]))
        return entry["path"]
    return {frozenset(path_of(f) for f in group) for group in json.loads(out)["groups"]}


def rmlint_groups(locations, layout, work):
    """rmlint's groups of duplicate folders; its answer is kept in the work folder's
    parent and reused (a run takes minutes)."""
    out = work + (".rmlint-j.json" if layout else ".rmlint.json")
    elapsed = None
    if not os.path.exists(out):
        argv = ["rmlint", "-D", "--hidden", "-o", f"json:{out}", "-o", "summary:/dev/null",
                "-T", "df,dd", *locations]
        if layout:
            argv.insert(2, "--honour-dir-layout")
        elapsed, _ = timed(argv)
    # rmlint writes names as their bytes, which need not be UTF-8.
    with open(out, encoding="utf-8", errors="surrogateescape") as f:
        entries = json.load(f)
    by_digest = {}
    for entry in entries:
        if entry.get("type") == "duplicate_dir":
            by_digest.setdefault(entry.get("checksum"), set()).add(entry["path"])
    return {frozenset(g) for g in by_digest.values() if len(g) > 1}, elapsed


def show(groups, base):
    return sorted(sorted(os.path.relpath(p, base) for p in g) for g in groups)


def inside_one_of(group, larger):
    """Every folder of group lies inside a folder of one larger group."""
    for big in larger:
        if all(any(p.startswith(b + os.sep) for b in big) for p in group):
            return True
    return False


def holds_empty_file(group):
    for root in group:
        for folder, _, files in os.walk(root):
            if any(os.path.getsize(os.path.join(folder, n)) == 0 for n in files
                   if not os.path.islink(os.path.join(folder, n))):
                return True
    return False


def median_times(commands, runs):
    """Median wall time of each command, run in turns so that a busy moment of the machine
    falls on all of them alike."""
    for argv in commands:
        timed(argv)  # warm
    times = [[] for _ in commands]
    for _ in range(runs):
        for i, argv in enumerate(commands):
            times[i].append(timed(argv)[0])
    return [statistics.median(t) for t in times]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default="build/src/cli/tarnwick-cli")
    parser.add_argument("--tree", help="the bench tree (default: bench/tree/big, or "
                        "bench/tree/small with --small); written when missing")
    parser.add_argument("--small", action="store_true")
    parser.add_argument("--files", type=int)
    parser.add_argument("--bytes", type=gen_tree.parse_size)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--other-names", action="store_true",
                        help="also compare --other-names with plain rmlint -D")
    args = parser.parse_args()
    tree = os.path.abspath(args.tree or os.path.join(
        HERE, "tree", "small" if args.small else "big"))
    if not os.path.exists(gen_tree.manifest_path(tree)):
        preset = gen_tree.SMALL_PRESET if args.small else gen_tree.FULL_PRESET
        gen_tree.generate(tree, args.files or preset[0], args.bytes or preset[1],
                          gen_tree.DEFAULT_SEED)
    work = tree.rstrip("/") + ".folders"
    source = make_work(tree, work)
    locations = [tree, work]
    base = os.path.dirname(tree)
    cli = os.path.abspath(args.cli)

    ours = tarnwick_groups(cli, locations, False)
    theirs, rmlint_time = rmlint_groups(locations, True, work)
    comparisons = [("same names", ours, theirs)]
    if args.other_names:
        comparisons.append(("other names", tarnwick_groups(cli, locations, True),
                            rmlint_groups(locations, False, work)[0]))

    copy = os.path.join(work, "copy")
    print(f"tree: {tree} (source of the copies: {os.path.relpath(source, base)})")
    for label, groups in (("tarnwick", ours), ("rmlint -D -j", theirs)):
        print(f"{label}: the copied folder and its copy listed as one group: "
              f"{any(source in g and copy in g for g in groups)}")
    for label, a, b in comparisons:
        print(f"{label}: tarnwick {len(a)} groups, rmlint -D {len(b)} groups, "
              f"{len(a & b)} the same")
        # Explained differences: rmlint leaves empty files out of its folder comparison, so
        # a folder holding one is a duplicate only here, and its sub-folders are listed by
        # rmlint where this program lists the larger folder alone.
        only_ours, only_theirs = a - b, b - a
        empty = {g for g in only_ours if holds_empty_file(g)}
        implied = {g for g in only_theirs if inside_one_of(g, a)}
        print(f"  only tarnwick: {len(only_ours)}, of which {len(empty)} hold an empty file")
        print(f"  only rmlint: {len(only_theirs)}, of which {len(implied)} lie inside a "
              f"larger tarnwick group")
        for name, rest in (("only tarnwick, unexplained", only_ours - empty),
                           ("only rmlint, unexplained", only_theirs - implied)):
            for group in show(rest, base)[:10]:
                print(f"  {name}: {group}")

    hash_time, folder_time = median_times(
        [[cli, "--mode", "hash", "--no-cache", "--summary", *locations],
         [cli, "--mode", "folders", "--no-cache", "--summary", *locations]], args.runs)
    ratio = folder_time / hash_time
    print(f"time (warm, median of {args.runs}): hash {hash_time:.2f} s, folders "
          f"{folder_time:.2f} s = {ratio:.2f} x ({'PASS' if ratio <= TIME_GOAL else 'FAIL'}"
          f" against {TIME_GOAL} x)" +
          (f"; rmlint -D -j {rmlint_time:.2f} s (one run)" if rmlint_time else ""))


if __name__ == "__main__":
    main()
