#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the backup check of tarnwick-cli on a bench tree (bench/gen_tree.py) and a backup
copy of it made with a few changes.

The backup is a real copy of the tree in which some files were changed, some removed and a
few added. With the hash cache warm (a first check done), CHANGED files of the tree are then
given new content, as happens between two checks, and the check runs again. Its time is set
against its goal: the walk of both trees (tarnwick-cli --mode empty, which walks and never
reads) plus reading the changed files. The same is done against a catalogue of the backup,
written by --catalogue (its first and second writing are timed too).

Every run uses a private cache folder (XDG_CACHE_HOME), so the user's hash cache is never
touched. The page cache is left warm: the figures are those of the program's own work.

Usage:
  backup_check_bench.py --cli build/src/cli/tarnwick-cli TREE WORK
"""

import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

CHANGED_IN_BACKUP = 200  # files of the backup given other content
REMOVED_FROM_BACKUP = 200
ADDED_TO_BACKUP = 50
CHANGED_BETWEEN_CHECKS = 100  # files of the tree changed after the cache was warmed


def regular_files(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path) and os.path.getsize(path) > 0:
                yield path


def spread(paths, count, offset):
    step = max(1, len(paths) // count)
    return paths[offset::step][:count]


def make_backup(tree, backup):
    if os.path.exists(backup):
        shutil.rmtree(backup)
    subprocess.run(["cp", "-a", "--", tree, backup], check=True)
    files = list(regular_files(backup))
    for path in spread(files, CHANGED_IN_BACKUP, 1):
        with open(path, "r+b") as f:
            f.seek(0)
            first = f.read(1)
            f.seek(0)
            f.write(bytes([(first[0] if first else 0) ^ 0xFF]))
    for path in spread(files, REMOVED_FROM_BACKUP, 3):
        if os.path.exists(path):
            os.unlink(path)
    for i in range(ADDED_TO_BACKUP):
        with open(os.path.join(backup, f"added-{i}.bin"), "wb") as f:
            f.write(os.urandom(4096 + i))


def change_tree(files, round_no):
    changed = spread(files, CHANGED_BETWEEN_CHECKS, 5 + round_no)
    for path in changed:
        with open(path, "ab") as f:
            f.write(b"changed %d\n" % round_no)
    return changed


def timed(argv, env):
    start = time.monotonic()
    result = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - start
    if result.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr.decode()}")
    return elapsed, result.stdout


def read_time(paths):
    start = time.monotonic()
    for path in paths:
        with open(path, "rb") as f:
            digest = hashlib.md5()
            while chunk := f.read(1 << 20):
                digest.update(chunk)
    return time.monotonic() - start


def missing_count(stdout):
    groups = json.loads(stdout)["groups"]
    return sum(len(g) for g in groups)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--keep-backup", action="store_true",
                        help="use the backup (and cache) of an earlier run as they are")
    parser.add_argument("tree")
    parser.add_argument("work")
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    backup = os.path.join(work, "backup")
    catalogue = os.path.join(work, "backup.catalogue")
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
    if not args.keep_backup:
        shutil.rmtree(env["XDG_CACHE_HOME"], ignore_errors=True)
        print("copying the tree into the backup ...", file=sys.stderr)
        make_backup(tree, backup)
    files = list(regular_files(tree))
    cli = os.path.abspath(args.cli)
    check = [cli, "--format", "json", "--missing-from", backup, tree]
    check_cat = [cli, "--format", "json", "--missing-from", catalogue, tree]
    # The walk alone: the empty-files mode walks and keeps only empty files; the name mode
    # keeps a record of every file, as the check does, and reads nothing either.
    walk = [cli, "--mode", "empty", "--summary", tree, backup]
    walk_records = [cli, "--mode", "name", "--summary", tree, backup]

    first_check, out = timed(check, env)
    first_count = missing_count(out)
    cat_first, _ = timed([cli, "--catalogue", catalogue, backup], env)
    cat_second, _ = timed([cli, "--catalogue", catalogue, backup], env)
    timed(check_cat, env)

    rows = []
    for r in range(args.rounds):
        changed = change_tree(files, r)
        walk_time, _ = timed(walk, env)
        records_time, _ = timed(walk_records, env)
        reading = read_time(changed)
        folder_time, out = timed(check, env)
        folder_count = missing_count(out)
        change_tree(files, 100 + r)  # changed again: the catalogue check reads them anew
        cat_time, out = timed(check_cat, env)
        cat_count = missing_count(out)
        rows.append((walk_time, reading, folder_time, cat_time, folder_count, cat_count,
                     records_time))

    med = lambda i: statistics.median(row[i] for row in rows)
    goal = med(0) + med(1)
    print(f"files in the tree:                   {len(files)}")
    print(f"missing at the first check:          {first_count}")
    state = "as left" if args.keep_backup else "cold"
    print(f"first check, cache {state}:{' ' * (17 - len(state))}{first_check:.2f} s")
    print(f"catalogue of the backup, 1st/2nd:    {cat_first:.2f} s / {cat_second:.2f} s")
    print(f"walk of both trees (--mode empty):   {med(0):.2f} s")
    print(f"walk keeping records (--mode name):  {med(6):.2f} s")
    print(f"reading the {CHANGED_BETWEEN_CHECKS} changed files:      {med(1):.3f} s")
    print(f"goal (walk + reading):               {goal:.2f} s")
    print(f"check against the folder, warm:      {med(2):.2f} s ({med(2) / goal:.2f} x goal)")
    print(f"check against the catalogue, warm:   {med(3):.2f} s ({med(3) / goal:.2f} x goal)")
    records_goal = med(6) + med(1)
    print(f"the same against records walk+read:  {med(2) / records_goal:.2f} x / "
          f"{med(3) / records_goal:.2f} x")
    print(f"missing (folder / catalogue):        {rows[-1][4]} / {rows[-1][5]}")


if __name__ == "__main__":
    main()
