#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times tarnwick-cli in each mode against fdupes, jdupes and rmlint on one warm tree.

The tree comes from gen_tree.py (written when missing, reused otherwise) or is any folder
given with --tree. Each command runs once untimed (its output is kept for the agreement
checks and the run warms the caches), then --runs times in rotation; the table shows the
median wall time, its ratio to the fastest peer, the peak resident memory (GNU time's %M)
and CPU use, with PASS or FAIL against the speed and memory targets.

Duplicate sets are compared as sets of inodes: hard links count once and a group left with
a single inode is dropped, which is how the tools' different hard-link rules agree. Where
the tree has a manifest, every mode is also checked against the groups it lists.

Usage:
  run_bench.py --cli build/src/cli/tarnwick-cli             # the 200,000-file tree
  run_bench.py --small --runs 3                             # quick check
  run_bench.py --tree /srv/data --peers jdupes --modes hash # any existing folder
"""

import argparse
import json
import os
import platform
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_tree  # noqa: E402

GNU_TIME = "/usr/bin/time"
MODES = ["hash", "partial", "name", "empty"]
PEERS = ["jdupes", "fdupes", "rmlint"]
# Wall time of each mode at most this share of the fastest peer's.
TIME_TARGETS = {"hash": 0.5, "partial": 0.4, "name": 0.25, "empty": 0.25}
WALK_AIM = 1_000_000  # files per second for collection alone
# A rescan through the hash cache at most this share of the empty mode's time.
RESCAN_TARGET = 1.5
# Cold (caches dropped): the hash mode at most this share of the fastest peer's time.
COLD_TARGET = 0.5
MEMORY_AIM = 120  # bytes of peak memory per file


# ---------------------------------------------------------------------------------------------
# Commands

class Command:
    """One benchmarked command: how to run it, where its output goes, how to read it."""

    def __init__(self, key, label, argv, output=None, stdout=None, check_argv=None,
                 parse=None, mode=None, env=None, prime_argv=None, cached=False):
        self.key = key
        self.label = label
        self.argv = argv  # timed form
        self.output = output  # file the timed form writes itself
        self.stdout = stdout  # file that receives stdout, None for /dev/null
        self.check_argv = check_argv or argv  # untimed form whose output is checked
        self.parse = parse
        self.mode = mode
        self.env = env  # extra environment
        self.prime_argv = prime_argv  # untimed run before the check run (fills a cache)
        self.cached = cached  # a rescan through tarnwick's hash cache
        self.samples = []
        self.cold_samples = []
        self.failure = None
        self.groups = None

    def display(self, tree, tmp):
        args = (shlex.quote(a.replace(tree, "TREE").replace(tmp, "TMP")) for a in self.argv)
        return " ".join(a.replace("\n", "\\n") for a in args)


def rmlint_has_no_backup():
    try:
        text = subprocess.run(["rmlint", "--help"], capture_output=True, text=True,
                              errors="replace").stdout
    except OSError:
        return False
    return "--no-backup" in text


def peer_commands(names, tree, tmp):
    """The peers with flags that give them the hash mode's semantics.

    Every peer: recursive, hidden files included, symbolic links neither followed nor
    matched, empty files left out (jdupes leaves them out unless -z; fdupes needs -n;
    rmlint's default --size 1 does), hard links as each tool treats them by default.
    """
    cmds = []
    for name in names:
        if shutil.which(name) is None:
            print(f"note: {name} not installed; skipped", file=sys.stderr)
            continue
        if name == "jdupes":
            out = os.path.join(tmp, "jdupes.txt")
            cmds.append(Command("jdupes", "jdupes -r -q", ["jdupes", "-r", "-q", tree],
                                stdout=out, parse=lambda c=out: parse_plain(c)))
        elif name == "fdupes":
            out = os.path.join(tmp, "fdupes.txt")
            cmds.append(Command("fdupes", "fdupes -r -q -n", ["fdupes", "-r", "-q", "-n", tree],
                                stdout=out, parse=lambda c=out: parse_plain(c)))
        elif name == "rmlint":
            # Never point rmlint's outputs at /dev/null: run as root without --no-backup it
            # renames the device and leaves a regular file in its place.
            out = os.path.join(tmp, "rmlint.json")
            # Extents only order reads on a spinning disk; on a cached tree reading them is pure
            # cost (with an fsync per file), so rmlint gets its best setting here.
            argv = ["rmlint", "-T", "df", "--hidden", "-F", "--without-fiemap"]
            if rmlint_has_no_backup():
                argv.append("--no-backup")
            argv += ["-o", f"json:{out}", tree]
            label = "rmlint " + " ".join(a for a in argv[1:-3] if a != "--no-backup")
            cmds.append(Command("rmlint", label, argv, output=out,
                                parse=lambda c=out: parse_rmlint(c)))
    return cmds


def tarnwick_commands(cli, modes, cache_modes, tree, tmp):
    """Each mode without the hash cache (what a first scan costs), and the cache modes
    again as rescans: their cache is filled by an untimed run first, in a private
    XDG_CACHE_HOME, so the check run and the timed runs all find every digest stored."""
    cmds = []
    for mode in modes:
        text = os.path.join(tmp, f"tarnwick-{mode}.txt")
        js = os.path.join(tmp, f"tarnwick-{mode}.json")
        cmds.append(Command(
            f"tarnwick-{mode}", f"tarnwick --mode {mode}",
            [cli, "--no-cache", "--mode", mode, "-o", text, tree], output=text,
            check_argv=[cli, "--no-cache", "--mode", mode, "--format", "json", "-o", js, tree],
            parse=lambda c=js: parse_tarnwick(c), mode=mode))
    for mode in cache_modes:
        text = os.path.join(tmp, f"tarnwick-{mode}-cached.txt")
        js = os.path.join(tmp, f"tarnwick-{mode}-cached.json")
        env = {"XDG_CACHE_HOME": os.path.join(tmp, f"xdg-cache-{mode}")}
        cmds.append(Command(
            f"tarnwick-{mode}-cached", f"tarnwick --mode {mode} --cache (rescan)",
            [cli, "--cache", "--mode", mode, "-o", text, tree], output=text,
            check_argv=[cli, "--cache", "--mode", mode, "--format", "json", "-o", js, tree],
            parse=lambda c=js: parse_tarnwick(c), mode=mode, env=env,
            prime_argv=[cli, "--cache", "--mode", mode, "-o", text, tree], cached=True))
    return cmds


def find_command(tree):
    return Command("find", "find -type f -printf '%s\\n'",
                   ["find", tree, "-type", "f", "-printf", "%s\n"])


# ---------------------------------------------------------------------------------------------
# Running and timing

class Sample:
    def __init__(self, wall, peak_kib, cpu):
        self.wall = wall
        self.peak_kib = peak_kib
        self.cpu = cpu


def run_once(cmd, argv, timeout, cwd):
    """Runs argv under GNU time; returns a Sample or raises RuntimeError."""
    with tempfile.NamedTemporaryFile("r", prefix="time-", dir=cwd) as tf, \
            open(cmd.stdout or os.devnull, "wb") as out, \
            tempfile.TemporaryFile(dir=cwd) as err:
        if cmd.output and os.path.exists(cmd.output):
            os.remove(cmd.output)
        env = dict(os.environ, **cmd.env) if cmd.env else None
        started = time.perf_counter()
        proc = subprocess.Popen([GNU_TIME, "-f", "%e %M %U %S", "-o", tf.name] + argv,
                                stdout=out, stderr=err, cwd=cwd, start_new_session=True,
                                env=env)
        try:
            rc = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            raise RuntimeError(f"timed out after {timeout} s")
        wall = time.perf_counter() - started
        if rc != 0:
            err.seek(0)
            tail = err.read()[-400:].decode("utf-8", "replace").strip()
            raise RuntimeError(f"exit status {rc}: {tail}")
        fields = tf.read().strip().splitlines()[-1].split()
    _elapsed, peak, user, system = fields
    return Sample(wall, int(peak), (float(user) + float(system)) / max(wall, 1e-9))


def warm_cache(tree):
    """Reads every regular file once so all runs start from the page cache."""
    started = time.monotonic()
    buf = bytearray(1 << 20)
    count = size = 0
    for path, _st in gen_tree.walk_regular(tree):
        try:
            with open(path, "rb", buffering=0) as fh:
                while n := fh.readinto(buf):
                    size += n
        except OSError:
            continue
        count += 1
    os.sync()  # no writeback of a freshly written tree (or of access times) during the runs
    return count, size, time.monotonic() - started


def run_all(commands, args, cwd):
    for cmd in commands:
        progress(f"check run: {cmd.label}")
        try:
            if cmd.prime_argv:
                run_once(cmd, cmd.prime_argv, args.timeout, cwd)
            run_once(cmd, cmd.check_argv, args.timeout, cwd)
            if cmd.parse and not args.no_check:
                cmd.groups = cmd.parse()
            for _ in range(args.warmup - 1):
                run_once(cmd, cmd.argv, args.timeout, cwd)
        except (RuntimeError, OSError, ValueError) as e:
            cmd.failure = str(e)
            progress(f"  FAILED: {e}")
    for r in range(args.runs):
        for cmd in commands:
            if cmd.failure:
                continue
            try:
                s = run_once(cmd, cmd.argv, args.timeout, cwd)
            except (RuntimeError, OSError) as e:
                cmd.failure = str(e)
                progress(f"  FAILED: {cmd.label}: {e}")
                continue
            cmd.samples.append(s)
            progress(f"run {r + 1}/{args.runs}: {cmd.label:32} {s.wall:8.3f} s "
                     f"{s.peak_kib / 1024:8.1f} MiB")


DROP_CACHES = "/proc/sys/vm/drop_caches"


def drop_caches():
    """Writes back and drops the page cache, dentries and inodes; False when not allowed."""
    os.sync()
    try:
        with open(DROP_CACHES, "w") as fh:
            fh.write("3\n")
        return True
    except OSError:
        return False


def run_cold(commands, args, cwd):
    """Each command from a cold cache, --cold-runs times in rotation; skipped with a
    message where the caches cannot be dropped (needs root, and not in every container)."""
    if not drop_caches():
        print(f"\ncold runs skipped: cannot write {DROP_CACHES} (needs root outside a "
              "restricted container)")
        return False
    for r in range(args.cold_runs):
        for cmd in commands:
            if cmd.failure:
                continue
            drop_caches()
            try:
                s = run_once(cmd, cmd.argv, args.timeout, cwd)
            except (RuntimeError, OSError) as e:
                cmd.failure = str(e)
                progress(f"  FAILED (cold): {cmd.label}: {e}")
                continue
            cmd.cold_samples.append(s)
            progress(f"cold run {r + 1}/{args.cold_runs}: {cmd.label:32} {s.wall:8.3f} s")
    return True


def report_cold(commands, markdown):
    rows, verdicts = [], []
    done = [c for c in commands if c.cold_samples]
    peers = [c for c in done if c.key in PEERS]
    med = {c.key: statistics.median(s.wall for s in c.cold_samples) for c in done}
    fastest = min(peers, key=lambda c: med[c.key]) if peers else None
    for c in done:
        ratio = med[c.key] / med[fastest.key] if fastest else None
        target = ""
        if c.mode == "hash" and fastest:
            passed = ratio <= COLD_TARGET
            verdicts.append(passed)
            target = f"<= {COLD_TARGET:.2f}x {'PASS' if passed else 'FAIL'}"
        rows.append([c.label, f"{med[c.key]:.3f}",
                     f"{min(s.wall for s in c.cold_samples):.3f}",
                     f"{ratio:.2f}" if ratio is not None else "", target])
    if rows:
        print("\nCold cache (page cache, dentries and inodes dropped before every run):")
        print_table(["command", "median s", "min s", "x fastest", "target"], rows, markdown)
    return verdicts


def progress(text):
    print(text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------------
# Reading the tools' answers

def parse_plain(path):
    """fdupes/jdupes: one path per line, groups separated by blank lines."""
    with open(path, "rb") as fh:
        data = fh.read()
    groups, current = [], []
    for line in data.split(b"\n"):
        line = line.removesuffix(b"\r")
        if line.strip():
            current.append(line)
        elif current:
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    return groups


def load_json(path):
    with open(path, "rb") as fh:
        return json.loads(fh.read().decode("utf-8", "surrogateescape"))


def parse_rmlint(path):
    groups, current, key = [], [], None
    for entry in load_json(path):
        if entry.get("type") != "duplicate_file":
            continue
        this = (entry.get("size"), entry.get("checksum"))
        if current and (entry.get("is_original") or this != key):
            groups.append(current)
            current = []
        key = this
        current.append(entry["path"])
    if current:
        groups.append(current)
    return groups


class TarnwickAnswer(list):
    """Groups of paths, plus the problems found in the JSON document itself."""

    def __init__(self, groups, mode, problems):
        super().__init__(groups)
        self.mode = mode
        self.problems = problems


def parse_tarnwick(path):
    doc = load_json(path)
    problems = []
    groups = []
    mode = doc.get("mode") if isinstance(doc, dict) else None
    for group in doc.get("groups", []) if isinstance(doc, dict) else []:
        paths = [f.get("path", "") for f in group]
        groups.append(paths)
        if len(group) < 2:
            problems.append(f"group of {len(group)} file(s): {paths[:1]}")
        if len({f.get("size") for f in group}) > 1:
            problems.append(f"sizes differ within a group: {paths[:2]}")
        for f in group:
            md5 = f.get("md5", "")
            if mode in ("hash", "partial") and not re.fullmatch(r"[0-9A-F]{32}", md5 or ""):
                problems.append(f"md5 {md5!r} is not 32 upper-case hex digits: {f.get('path')}")
            elif mode in ("name", "empty") and md5:
                problems.append(f"md5 set outside an MD5 mode: {f.get('path')}")
    if not isinstance(doc, dict) or "groups" not in doc:
        problems.append("no 'groups' member")
    return TarnwickAnswer(groups, mode, problems)


class Resolver:
    """Maps a path a tool printed to the (device, inode) of the regular file it names."""

    def __init__(self, tree):
        self.tree = tree
        self.lossy = None
        self.names = {}

    def key(self, path):
        raw = path if isinstance(path, bytes) else os.fsencode(path)
        try:
            st = os.lstat(raw)
            k = (st.st_dev, st.st_ino)
        except OSError:
            k = self.lossy_key(path)
        if k is not None:
            self.names.setdefault(k, raw)
        return k

    def lossy_key(self, path):
        """A name that is not valid UTF-8 may come back with replacement characters."""
        if self.lossy is None:
            self.lossy = {}
            for p, st in gen_tree.walk_regular(self.tree):
                self.lossy[p.decode("utf-8", "replace")] = (st.st_dev, st.st_ino)
        text = path.decode("utf-8", "replace") if isinstance(path, bytes) else \
            path.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
        return self.lossy.get(text)

    def show(self, key):
        return os.fsdecode(os.path.relpath(self.names.get(key, b"?"), os.fsencode(self.tree)))


class GroupSet:
    """A tool's answer as a set of inode groups, with what did not fit."""

    def __init__(self, groups, resolver):
        self.groups = set()
        self.unresolved = []
        self.repeated = 0
        seen = set()
        for group in groups:
            keys = set()
            for p in group:
                k = resolver.key(p)
                if k is None:
                    self.unresolved.append(p)
                    continue
                if k in seen and k not in keys:
                    self.repeated += 1
                keys.add(k)
            seen |= keys
            if len(keys) > 1:
                self.groups.add(frozenset(keys))

    def inodes(self):
        return sum(len(g) for g in self.groups)


def compare(name_a, a, name_b, b, resolver, lines):
    only_a, only_b = a.groups - b.groups, b.groups - a.groups
    label = f"{name_a} vs {name_b}"
    if not only_a and not only_b:
        lines.append(f"  {label:44} agree ({len(a.groups)} groups, {a.inodes()} files)")
        return True
    lines.append(f"  {label:44} DISAGREE: {len(only_a)} groups only in {name_a}, "
                 f"{len(only_b)} only in {name_b}")
    for who, extra in ((name_a, only_a), (name_b, only_b)):
        for g in sorted(extra, key=lambda g: sorted(g))[:3]:
            shown = ", ".join(sorted(resolver.show(k) for k in g)[:4])
            lines.append(f"      only {who}: [{shown}{', ...' if len(g) > 4 else ''}]")
    return False


def manifest_sets(manifest, tree, resolver):
    out = {}
    for mode in MODES:
        groups = [[os.path.join(os.fsencode(tree), os.fsencode(rel)) for rel in g]
                  for g in manifest["expected"][mode]]
        out[mode] = GroupSet(groups, resolver)
    return out


def agreement(commands, manifest, tree):
    """Prints the agreement checks; returns False when any check disagrees."""
    resolver = Resolver(tree)
    lines, ok = [], True
    sets = {c.key: GroupSet(c.groups, resolver) for c in commands if c.groups is not None}
    for c in commands:
        s = sets.get(c.key)
        if s is None:
            continue
        if s.unresolved:
            ok = False
            lines.append(f"  {c.label}: {len(s.unresolved)} path(s) name no regular file, "
                         f"e.g. {s.unresolved[0]!r}")
        if c.mode and s.repeated:
            ok = False
            lines.append(f"  {c.label}: {s.repeated} file(s) listed more than once")
        for p in getattr(c.groups, "problems", [])[:5]:
            ok = False
            lines.append(f"  {c.label}: {p}")
    for c in commands:
        if c.mode and c.key in sets and c.output and os.path.exists(c.output):
            text = GroupSet(parse_plain(c.output), resolver)
            who = f"tarnwick {c.mode}{' rescan' if c.cached else ''}"
            ok &= compare(f"{who} json", sets[c.key], "text", text, resolver, lines)
    peers = [c for c in commands if c.key in PEERS and c.key in sets]
    hash_cmd = next((c for c in commands if c.mode == "hash" and not c.cached and c.key in sets),
                    None)
    for c in commands:
        plain = f"tarnwick-{c.mode}"
        if c.cached and c.key in sets and plain in sets:
            ok &= compare(f"tarnwick {c.mode} cache off", sets[plain], "cache on", sets[c.key],
                          resolver, lines)
    for i, a in enumerate(peers):
        for b in peers[i + 1:]:
            ok &= compare(a.key, sets[a.key], b.key, sets[b.key], resolver, lines)
    if hash_cmd:
        for p in peers:
            ok &= compare("tarnwick hash", sets[hash_cmd.key], p.key, sets[p.key], resolver,
                          lines)
    if manifest:
        expected = manifest_sets(manifest, tree, resolver)
        for c in commands:
            mode = c.mode or ("hash" if c.key in PEERS else None)
            if mode and c.key in sets:
                who = (f"tarnwick {mode}{' rescan' if c.cached else ''}" if c.mode
                       else c.key)
                ok &= compare(f"manifest {mode}", expected[mode], who, sets[c.key], resolver,
                              lines)
    print("\nAgreement (groups as sets of inodes: hard links count once, one-inode groups "
          "dropped)")
    print("\n".join(lines) if lines else "  nothing to compare")
    return ok


# ---------------------------------------------------------------------------------------------
# Report

def summary(cmd):
    walls = [s.wall for s in cmd.samples]
    return {
        "median": statistics.median(walls),
        "min": min(walls),
        "peak_mib": max(s.peak_kib for s in cmd.samples) / 1024,
        "cpu": statistics.median(s.cpu for s in cmd.samples),
    }


def report(commands, find_cmd, files, markdown):
    stats = {c.key: summary(c) for c in commands + [find_cmd] if c.samples}
    peers = [c for c in commands if c.key in PEERS and c.key in stats]
    fastest = min(peers, key=lambda c: stats[c.key]["median"]) if peers else None
    leanest = min(peers, key=lambda c: stats[c.key]["peak_mib"]) if peers else None
    rows, verdicts = [], []
    for c in commands:
        if c.key not in stats:
            rows.append([c.label, "failed" if c.failure else "-", "", "", "", "", "", ""])
            continue
        s = stats[c.key]
        ratio = s["median"] / stats[fastest.key]["median"] if fastest else None
        time_t = mem_t = ""
        empty = stats.get("tarnwick-empty")
        if c.cached and empty:
            rescan = s["median"] / empty["median"]
            passed = rescan <= RESCAN_TARGET
            verdicts.append(passed)
            time_t = f"{rescan:.2f}x empty <= {RESCAN_TARGET}x {'PASS' if passed else 'FAIL'}"
        elif c.mode and fastest and not c.cached:
            goal = TIME_TARGETS[c.mode]
            passed = ratio <= goal
            verdicts.append(passed)
            time_t = f"<= {goal:.2f}x {'PASS' if passed else 'FAIL'}"
        if c.mode and leanest:
            limit = stats[leanest.key]["peak_mib"]
            passed = s["peak_mib"] <= limit
            verdicts.append(passed)
            mem_t = f"<= {limit:.1f} {'PASS' if passed else 'FAIL'}"
        rows.append([c.label, f"{s['median']:.3f}", f"{s['min']:.3f}",
                     f"{ratio:.2f}" if ratio is not None else "", f"{s['peak_mib']:.1f}",
                     f"{100 * s['cpu']:.0f}", time_t, mem_t])
    head = ["command", "median s", "min s", "x fastest", "peak MiB", "CPU %", "time target",
            "memory target (MiB)"]
    print()
    if fastest:
        print(f"fastest peer: {fastest.label}; leanest peer: {leanest.label}")
    print_table(head, rows, markdown)
    print()
    for c in commands:
        if c.mode and c.key in stats and peers:
            pairs = ", ".join(f"{stats[c.key]['median'] / stats[p.key]['median']:.2f}x {p.key}"
                              for p in peers)
            print(f"tarnwick {c.mode}: {pairs}")
    if files:
        per_file = ", ".join(f"{c.key} {stats[c.key]['peak_mib'] * 2**20 / files:.0f}"
                             for c in commands if c.key in stats)
        print(f"peak memory per file (bytes; aim {MEMORY_AIM} for tarnwick): {per_file}")
    walk = stats.get("tarnwick-empty")
    base = stats.get("find")
    if walk and base:
        passed = walk["median"] < base["median"]
        verdicts.append(passed)
        rate = files / walk["median"] if files else 0
        print(f"collection alone: {find_cmd.label} {base['median']:.3f} s, tarnwick --mode "
              f"empty {walk['median']:.3f} s ({walk['median'] / base['median']:.2f}x find): "
              f"{'PASS' if passed else 'FAIL'} (target: faster than find); "
              f"{rate:,.0f} files/s (aim {WALK_AIM:,})")
    if verdicts:
        print(f"\ntargets met: {sum(verdicts)} of {len(verdicts)}")
    return stats


def print_table(head, rows, markdown):
    if markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "|".join("---" for _ in head) + "|")
        for r in rows:
            print("| " + " | ".join(r) + " |")
        return
    widths = [max(len(str(x)) for x in col) for col in zip(head, *rows)]
    for r in [head] + rows:
        print("  ".join(str(x).ljust(w) if i == 0 or i >= 6 else str(x).rjust(w)
                        for i, (x, w) in enumerate(zip(r, widths))).rstrip())


def describe_machine(tree, tools):
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as fh:
            cpu = next(line.split(":", 1)[1].strip() for line in fh
                       if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    print(f"machine: {cpu}, {os.cpu_count()} cores, {mem_total_gib():.1f} GiB, "
          f"Linux {platform.release()}, file system {fs_type(tree)}")
    print(f"load average: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    for name in tools:
        print(f"{os.path.basename(name)}: {tool_version(name)}")


def tool_version(name):
    try:
        out = subprocess.run([name, "--version"], capture_output=True, text=True,
                             errors="replace", timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return "not found"
    text = re.sub(r"\x1b\[[0-9;]*m", "", out.stdout + out.stderr).strip()
    return text.splitlines()[0] if text else "unknown"


def mem_total_gib():
    return meminfo("MemTotal") / 2**20


def meminfo(field):
    try:
        with open("/proc/meminfo") as fh:
            for line in fh:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def fs_type(path):
    path = os.path.realpath(path)
    best, kind = "", "unknown"
    try:
        with open("/proc/mounts") as fh:
            for line in fh:
                parts = line.split()
                mount = parts[1].replace("\\040", " ")
                inside = path == mount or path.startswith(mount.rstrip("/") + "/")
                if inside and len(mount) >= len(best):
                    best, kind = mount, parts[2]
    except OSError:
        pass
    return kind


# ---------------------------------------------------------------------------------------------

def prepare_tree(args):
    """Returns the tree's manifest, or None for a folder gen_tree.py did not write."""
    tree = args.tree
    manifest = gen_tree.manifest_path(tree)
    if os.path.exists(manifest) and os.path.isdir(tree):
        return gen_tree.verify_manifest_version(load_json(manifest), manifest)
    if os.path.exists(gen_tree.incomplete_marker(tree)):
        progress(f"{tree} was left incomplete; writing it again")
        gen_tree.remove_tree(tree)
    elif os.path.isdir(tree):
        progress(f"{tree} has no manifest: timing it without the manifest checks")
        return None
    preset = gen_tree.SMALL_PRESET if args.small else gen_tree.FULL_PRESET
    return gen_tree.generate(tree, args.files or preset[0], args.bytes or preset[1], args.seed)


def resolve_cli(path):
    for candidate in (path, os.path.join(REPO, path)):
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return os.path.abspath(candidate)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default="build/src/cli/tarnwick-cli",
                        help="tarnwick-cli to time (default: %(default)s)")
    parser.add_argument("--tree", help="folder to scan; written by gen_tree.py when missing "
                        "(default: bench/tree/big, or bench/tree/small with --small)")
    parser.add_argument("--small", action="store_true", help="use the small preset tree")
    parser.add_argument("--files", type=int, help="files of a tree to be written")
    parser.add_argument("--bytes", type=gen_tree.parse_size, help="size of a tree to be written")
    parser.add_argument("--seed", type=int, default=gen_tree.DEFAULT_SEED)
    parser.add_argument("--runs", type=int, default=5, help="timed runs per command")
    parser.add_argument("--warmup", type=int, default=1,
                        help="untimed runs per command before timing (the first is checked)")
    parser.add_argument("--modes", default=",".join(MODES))
    parser.add_argument("--peers", default=",".join(PEERS))
    parser.add_argument("--cache-modes", default="hash,partial",
                        help="modes also timed as rescans through the hash cache")
    parser.add_argument("--cold-runs", type=int, default=0,
                        help="runs per command from a cold cache (drops the caches; root)")
    parser.add_argument("--cold-modes", default="hash,partial",
                        help="tarnwick modes in the cold runs (the peers always run)")
    parser.add_argument("--timeout", type=float, default=1800, help="seconds per run")
    parser.add_argument("--no-check", action="store_true", help="skip the agreement checks")
    parser.add_argument("--no-warm", action="store_true", help="skip reading the tree first")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    parser.add_argument("--keep", metavar="DIR", help="keep the tools' outputs in DIR")
    parser.add_argument("--json", metavar="FILE", help="also write the figures as JSON")
    args = parser.parse_args()
    args.warmup = max(1, args.warmup)
    args.runs = max(1, args.runs)
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"{GNU_TIME} is missing: install the Debian package 'time' "
                 "(scripts/install-deps.sh --bench)")
    args.tree = os.path.abspath(args.tree or os.path.join(
        HERE, "tree", "small" if args.small else "big"))
    modes = [m for m in args.modes.split(",") if m]
    peers = [p for p in args.peers.split(",") if p]
    for m in modes:
        if m not in MODES:
            parser.error(f"unknown mode {m}")
    manifest = prepare_tree(args)

    tmp_owner = None
    if args.keep:
        tmp = os.path.abspath(args.keep)
        os.makedirs(tmp, exist_ok=True)
    else:
        tmp_owner = tempfile.TemporaryDirectory(prefix="tarnwick-bench-")
        tmp = tmp_owner.name
    cli = resolve_cli(args.cli)
    commands = peer_commands(peers, args.tree, tmp)
    if cli:
        cache_modes = [m for m in args.cache_modes.split(",") if m in MODES]
        commands += tarnwick_commands(cli, modes, cache_modes, args.tree, tmp)
    else:
        progress(f"note: {args.cli} not found: timing the peers only")
    find_cmd = find_command(args.tree)

    describe_machine(args.tree, [c.argv[0] for c in commands if c.key in PEERS] +
                     ([cli] if cli else []))
    if not args.no_warm:
        count, size, secs = warm_cache(args.tree)
        print(f"tree: {args.tree}: {count} regular files, {size / 2**20:.0f} MiB "
              f"(read once in {secs:.1f} s to warm the cache)")
        available = meminfo("MemAvailable") * 1024
        if available and size > 0.8 * available:
            print(f"warning: the tree ({size >> 20} MiB) may not stay in the page cache "
                  f"({available >> 20} MiB available)")
    else:
        count = manifest["counts"]["regular_entries"] if manifest else 0
    if os.getloadavg()[0] > 0.3 * (os.cpu_count() or 1):
        print("warning: the machine is busy; figures will be noisy")
    print(f"runs: {args.runs} timed per command (median), {args.warmup} untimed first")
    print("peers run with hash-mode semantics: recursive, hidden files in, symbolic links "
          "not followed, empty files out:")
    timed = commands + ([find_cmd] if cli and "empty" in modes else [])
    for c in timed:
        print(f"  {c.display(args.tree, tmp)}")

    run_all(timed, args, tmp)
    stats = report(commands, find_cmd, count, args.markdown)
    if args.cold_runs > 0:
        cold_modes = [m for m in args.cold_modes.split(",") if m]
        cold = [c for c in commands if c.key in PEERS or (c.mode in cold_modes and not c.cached)]
        if run_cold(cold, args, tmp):
            verdicts = report_cold(cold, args.markdown)
            if verdicts:
                print(f"cold targets met: {sum(verdicts)} of {len(verdicts)}")
    ok = True
    if not args.no_check:
        ok = agreement(commands, manifest, args.tree)
    failed = [c for c in commands + [find_cmd] if c.failure]
    for c in failed:
        print(f"failed: {c.label}: {c.failure}")
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"tree": args.tree, "files": count, "runs": args.runs,
                       "commands": {c.key: {"label": c.label, "argv": c.argv,
                                            "cold": [x.wall for x in c.cold_samples],
                                            **stats.get(c.key, {})}
                                    for c in commands + [find_cmd]}}, out, indent=1)
    if tmp_owner:
        tmp_owner.cleanup()
    return 0 if ok and not failed else 1


if __name__ == "__main__":
    sys.exit(main())
