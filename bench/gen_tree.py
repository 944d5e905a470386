#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a deterministic, realistic folder tree for the duplicate-finder benchmark.

The same seed and parameters always give the same names, sizes and contents. The tree mixes
many small files with a few large ones in nested folders of varied depth and fan-out, and
holds the cases a duplicate finder must tell apart: copies in groups of 2 to 5 (in different
folders, sometimes under other names), files of equal size and different content, files
equal in their first and last KiB but not in the middle, equal names with different content,
empty files, hard links, file and folder symbolic links (one of them a loop, one dangling)
and a few names that are not valid UTF-8.

Beside the tree, TREE.manifest.json records what was written and the groups each comparison
mode must find (one path per inode), computed from the MD5 digests taken while writing.
TREE.incomplete exists while the tree is being written.

Usage:
  gen_tree.py OUT                 # about 200,000 files and 6 GiB
  gen_tree.py --small OUT         # 5,000 files and 200 MiB, for quick checks
  gen_tree.py --files N --bytes 2G --seed 7 OUT
  gen_tree.py --verify OUT        # re-reads the tree and checks its manifest
  gen_tree.py --dry-run OUT       # prints what the tree would hold, writes nothing
"""

import argparse
import bisect
import hashlib
import json
import math
import os
import random
import shutil
import sys
import time

FULL_PRESET = (200_000, 6 << 30)
SMALL_PRESET = (5_000, 200 << 20)
DEFAULT_SEED = 20240601

POOL_SIZE = 16 << 20
CHUNK = 1 << 20
SAMPLE_LIMIT = 8192  # files of this size or more are sampled in partial mode
SAMPLE_HALF = 1024
LARGE_SHARE = 0.5  # share of the bytes held by the few large files
SMALL_MAX = 2 << 20
LARGE_MIN, LARGE_MAX = 4 << 20, 96 << 20
MANIFEST_VERSION = 1

# ---------------------------------------------------------------------------------------------
# Names

DIR_WORDS = [
    "src", "lib", "docs", "include", "test", "tests", "assets", "images", "img", "photos",
    "music", "albums", "videos", "clips", "archive", "old", "new", "backup", "backups",
    "2016", "2017", "2018", "2019", "2020", "2021", "2022", "2023", "misc", "tmp", "data",
    "reports", "invoices", "scans", "letters", "projects", "work", "personal", "shared",
    "export", "import", "drafts", "final", "build", "dist", "vendor", "node_modules",
    "site-packages", "cache", "thumbnails", "icons", "fonts", "templates", "config", "notes",
    "Holiday", "Family", "Camera", "Screenshots", "Wallpapers", "Receipts", "Taxes",
    "Travel", "Recipes", "Books", "Papers", "Slides", "Mail", "Attachments", "Copy of docs",
]
HIDDEN_DIR_WORDS = [".git", ".cache", ".config", ".local", ".thumbnails", ".trash-old", ".venv"]
TOP_DIRS = [
    "Documents", "Pictures", "Music", "Videos", "Downloads", "projects", "backup", "Desktop",
    ".cache", ".config",
]
STEMS = [
    "report", "photo", "IMG", "DSC", "notes", "data", "backup", "invoice", "scan", "draft",
    "summary", "letter", "track", "song", "clip", "movie", "slide", "chapter", "page",
    "module", "util", "helper", "test", "sample", "export", "image", "thumb", "record", "log",
    "budget", "plan", "contract", "receipt", "Screenshot", "Untitled", "document", "table",
]
SMALL_EXTS = [
    ".txt", ".md", ".py", ".c", ".h", ".cpp", ".js", ".json", ".html", ".css", ".xml",
    ".csv", ".log", ".jpg", ".png", ".gif", ".pdf", ".docx", ".odt", ".mp3", ".ini", ".yaml",
]
LARGE_EXTS = [".mp4", ".mkv", ".iso", ".zip", ".tar", ".vmdk", ".img", ".mov", ".flac"]
COMMON_NAMES = [
    "README.md", "index.js", "__init__.py", "Makefile", "LICENSE", "config.json", "main.c",
    "Thumbs.db", "desktop.ini", "package.json", ".gitignore", "setup.py", "CMakeLists.txt",
    "style.css", "utils.py", "index.html", "notes.txt", "cover.jpg", "folder.jpg", "data.csv",
]
EMPTY_NAMES = [".keep", ".gitkeep", "__init__.py", "empty.txt", "lock", ".nomedia", "py.typed"]


def parse_size(text):
    """'200M', '6G', '1500' -> bytes (binary multiples)."""
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30, "T": 1 << 40}
    text = text.strip().upper().removesuffix("IB").removesuffix("B")
    if text and text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def fold_ascii(name):
    """Name key of the name mode: ASCII letters in one case, every other byte as it is."""
    return name.lower() if name.isascii() else bytes(
        c + 32 if 65 <= c <= 90 else c for c in name)


# ---------------------------------------------------------------------------------------------
# Content: every file is a window into one random pool, made distinct by 16-byte tags

class Content:
    __slots__ = ("size", "offset", "patches", "md5", "sample", "large")

    def __init__(self, size, offset, patches=(), large=False):
        self.size = size
        self.offset = offset
        self.patches = tuple(patches)
        self.md5 = None
        self.sample = None
        self.large = large


class Pool:
    def __init__(self, rng):
        data = rng.randbytes(POOL_SIZE)
        # The doubled head lets any window of up to CHUNK bytes be one slice.
        self.view = memoryview(data + data[:CHUNK])
        self.tag_rng = random.Random(rng.random())

    def tag(self):
        return self.tag_rng.randbytes(16)

    def window(self, content, start, length):
        off = (content.offset + start) % POOL_SIZE
        data = self.view[off:off + length]
        end = start + length
        hit = [(p, t) for p, t in content.patches if p < end and p + len(t) > start]
        if not hit:
            return data
        buf = bytearray(data)
        for pos, tag in hit:
            for i, byte in enumerate(tag):
                if start <= pos + i < end:
                    buf[pos + i - start] = byte
        return buf

    def chunks(self, content):
        pos = 0
        while pos < content.size:
            n = min(CHUNK, content.size - pos)
            yield self.window(content, pos, n)
            pos += n

    def sample(self, content):
        if content.size < SAMPLE_LIMIT:
            return None  # the whole content is the sample
        head = bytes(self.window(content, 0, SAMPLE_HALF))
        tail = bytes(self.window(content, content.size - SAMPLE_HALF, SAMPLE_HALF))
        return hashlib.md5(head + tail).hexdigest()


# ---------------------------------------------------------------------------------------------
# Plan: families of files with their nominal sizes, before the sizes are scaled to the budget

class Family:
    __slots__ = ("kind", "size", "counts", "large", "style", "name")

    def __init__(self, kind, size, counts, large=False, style=None, name=None):
        self.kind = kind  # what the family exercises (see docs/performance.md)
        self.size = size  # nominal size; list of sizes for same-name families of mixed size
        self.counts = counts  # files per distinct content
        self.large = large
        self.style = style
        self.name = name


def copy_count(rng):
    return rng.choices([2, 3, 4, 5], weights=[50, 25, 15, 10])[0]


class Planner:
    def __init__(self, rng, n_files):
        self.rng = rng
        self.n_files = n_files
        self.n_links = round(n_files * 0.005)
        self.families = []
        self.used = 0

    def add(self, family):
        self.families.append(family)
        self.used += sum(family.counts)

    def small_size(self):
        return max(1, min(SMALL_MAX, int(self.rng.lognormvariate(math.log(2600), 1.9))))

    def large_size(self):
        return int(math.exp(self.rng.uniform(math.log(LARGE_MIN), math.log(LARGE_MAX))))

    def plan(self):
        self.plan_large()
        primary = self.n_files - self.n_links
        rng = self.rng
        quotas = [
            ("empty", 0.015, lambda: Family("empty", 0, [1])),
            ("copies", 0.14, lambda: Family("copies", self.small_size(), [copy_count(rng)])),
            ("same-size", 0.04, self.same_size_family),
            ("sample-equal", 0.012, self.sample_equal_family),
            ("below-sample", 0.004, lambda: Family(
                "below-sample", rng.randrange(2100, SAMPLE_LIMIT), [1, 1], style="middle")),
            ("same-name", 0.03, self.same_name_family),
        ]
        for _kind, share, make in quotas:
            goal = self.used + int(primary * share)
            while self.used < goal:
                self.add(make())
        self.plan_specials()
        while self.used < primary:
            self.add(Family("unique", self.small_size(), [1]))
        return self.families

    def plan_large(self):
        rng = self.rng
        goal = max(4, self.n_files // 1000)
        while self.used < goal:
            kind = rng.choices(["unique", "copies", "same-size", "sample-equal"],
                               weights=[35, 30, 20, 15])[0]
            size = self.large_size()
            if kind == "unique":
                self.add(Family(kind, size, [1], large=True))
            elif kind == "copies":
                self.add(Family(kind, size, [rng.choice([2, 2, 3])], large=True))
            elif kind == "same-size":
                self.add(Family(kind, size, [1] * rng.randint(2, 3), large=True,
                                style=rng.choice(["head", "tail"])))
            else:
                self.add(Family(kind, size, [1, 1], large=True,
                                style=rng.choice(["middle", "early", "late"])))

    def same_size_family(self):
        rng = self.rng
        style = "head" if rng.random() < 0.7 else "tail"
        return Family("same-size", max(64, self.small_size()), [1] * rng.randint(2, 6),
                      style=style)

    def sample_equal_family(self):
        rng = self.rng
        size = max(self.small_size(), SAMPLE_LIMIT + rng.randrange(0, 60000))
        counts = [1] * rng.randint(2, 4)
        if rng.random() < 0.3:
            counts[0] = 2  # the base also has a true copy
        return Family("sample-equal", size, counts, style=rng.choice(["middle", "early", "late"]))

    def same_name_family(self):
        rng = self.rng
        n = rng.randint(2, 3)
        name = make_name(rng, large=False).encode()
        if rng.random() < 0.5:
            return Family("same-name", max(32, self.small_size()), [1] * n, name=name)
        sizes = [max(32, self.small_size()) for _ in range(n)]
        sizes = [s + i for i, s in enumerate(sorted(set(sizes)))]  # distinct sizes
        return Family("same-name", sizes, [1] * len(sizes), name=name)

    def plan_specials(self):
        """A handful of fixed cases: letter case in names, non-UTF-8 names, a long name."""
        specials = [
            Family("name-case", 4321, [1, 1], name=[b"Report.DOC", b"report.doc"]),
            Family("name-case", 3210, [1, 1], name=["Élan.txt".encode(), "élan.txt".encode()]),
            Family("name-case", 2345, [2], name=[b"Summary.TXT", b"summary.txt"]),
            Family("non-utf8", 7001, [2], name=b"caf\xe9-menu.txt"),
            Family("non-utf8", 5123, [1, 1], name=b"r\xe9sum\xe9.doc"),
            Family("non-utf8", 999, [1], name=b"\xff\xfe-data.bin"),
            Family("long-name", 12345, [2], name=("a-rather-long-file-name-" * 8).encode()
                   + b"end.txt"),
        ]
        for family in specials:
            self.add(family)


def make_name(rng, large):
    if not large and rng.random() < 0.12:
        return rng.choice(COMMON_NAMES)
    ext = rng.choice(LARGE_EXTS if large else SMALL_EXTS)
    stem = rng.choice(STEMS)
    sep = rng.choice(["_", "-", " ", ""])
    name = f"{stem}{sep}{rng.randrange(10000):04d}{ext}"
    if rng.random() < 0.02:
        name = "." + name
    return name


# ---------------------------------------------------------------------------------------------
# Folders

class Tree:
    """Folders as (parent, name) with a weight that decides how many files land in each."""

    def __init__(self, rng):
        self.rng = rng
        self.parent = [-1]
        self.name = [b""]
        self.weight = [0.3]
        self.children = [set()]
        self.files = [set()]
        self.cumulative = None

    def add(self, parent, name, weight=None):
        name = self.unique_child(parent, name)
        self.parent.append(parent)
        self.name.append(name)
        if weight is None:
            weight = 0.0 if self.rng.random() < 0.05 else self.rng.paretovariate(1.3)
        self.weight.append(weight)
        self.children.append(set())
        self.files.append(set())
        self.children[parent].add(name)
        return len(self.parent) - 1

    def unique_child(self, parent, name):
        base, n = name, 2
        while name in self.children[parent]:
            name = base + b"-%d" % n
            n += 1
        return name

    def build(self, n_dirs):
        rng = self.rng
        for top in TOP_DIRS:
            self.add(0, top.encode())
        hubs = []  # folders that gather many subfolders, like node_modules or a photo archive
        while len(self.parent) < n_dirs:
            if hubs and rng.random() < 0.15:
                parent = rng.choice(hubs)
            else:
                parent = rng.randrange(1, len(self.parent))
            if rng.random() < 0.004:
                hubs.append(len(self.parent))
            word = rng.choice(HIDDEN_DIR_WORDS if rng.random() < 0.03 else DIR_WORDS)
            if rng.random() < 0.4:
                word += f" {rng.randrange(100)}"
            self.add(parent, word.encode())
        self.add_specials()
        self.cumulative = []
        total = 0.0
        for w in self.weight:
            total += w
            self.cumulative.append(total)

    def add_specials(self):
        pictures = self.find(b"Pictures")
        dcim = self.add(self.add(pictures, b"DCIM"), b"Camera", weight=0.0)
        self.weight[dcim] = 0.02 * sum(self.weight)  # one wide folder, about 2% of the files
        deep = self.add(self.find(b"projects"), b"deep")
        for level in range(1, 41):
            deep = self.add(deep, b"nested-folder-level-%02d" % level, weight=0.2)
        self.deepest = deep
        self.odd_dir = self.add(self.find(b"Documents"), b"d\xe9j\xe0-vu", weight=0.5)

    def find(self, name):
        return self.name.index(name)

    def pick(self):
        x = self.rng.random() * self.cumulative[-1]
        return bisect.bisect_right(self.cumulative, x)

    def path(self, d):
        parts = []
        while d > 0:
            parts.append(self.name[d])
            d = self.parent[d]
        return b"/".join(reversed(parts))

    def depth(self, d):
        n = 0
        while d > 0:
            d = self.parent[d]
            n += 1
        return n


# ---------------------------------------------------------------------------------------------
# Layout: each family becomes contents and files placed in folders under names

class File:
    __slots__ = ("dir", "name", "content", "kind", "links")

    def __init__(self, d, name, content, kind):
        self.dir = d
        self.name = name
        self.content = content
        self.kind = kind
        self.links = []  # extra (dir, name) hard links to this inode


class Layout:
    def __init__(self, rng, tree, pool, size_scale):
        self.rng = rng
        self.tree = tree
        self.pool = pool
        self.scale = size_scale
        self.files = []

    def final_size(self, family, size):
        if size == 0:
            return 0
        factor = self.scale[1] if family.large else self.scale[0]
        scaled = max(1, int(size * factor))
        if not family.large:
            scaled = min(scaled, SMALL_MAX)
        if family.kind == "sample-equal":
            scaled = max(scaled, SAMPLE_LIMIT + 4096)
        if family.kind in ("below-sample", "name-case", "non-utf8", "long-name"):
            scaled = size  # these cases depend on their exact size
        return scaled

    def contents(self, family):
        """The distinct contents of a family, one per entry of family.counts."""
        rng, pool = self.rng, self.pool
        n = len(family.counts)
        if isinstance(family.size, list):
            sizes = [self.final_size(family, s) for s in family.size]
            if len(set(sizes)) < len(sizes):
                sizes = [s + i for i, s in enumerate(sizes)]
            return [Content(s, rng.randrange(POOL_SIZE), [(0, pool.tag())]) for s in sizes]
        size = self.final_size(family, family.size)
        if size == 0:
            return [Content(0, 0) for _ in range(n)]
        if family.kind == "same-size" and family.style == "tail":
            base = rng.randrange(POOL_SIZE)
            pos = max(0, size - rng.randrange(1, min(size, SAMPLE_HALF) + 1))
            return [Content(size, base, [(pos, pool.tag())], family.large) for _ in range(n)]
        if family.kind in ("sample-equal", "below-sample"):
            base = rng.randrange(POOL_SIZE)
            return [Content(size, base, [(self.middle_position(family.style, size), pool.tag())],
                            family.large) if i else Content(size, base, [], family.large)
                    for i in range(n)]
        return [Content(size, rng.randrange(POOL_SIZE), [(0, pool.tag())], family.large)
                for _ in range(n)]

    def middle_position(self, style, size):
        """A byte outside the first and last KiB, so only a whole-content digest sees it."""
        rng = self.rng
        low, high = SAMPLE_HALF, size - SAMPLE_HALF - 16
        if style == "early":
            high = min(high, 4096 - 16)
        elif style == "late":
            low = max(low, size - 4096)
        return rng.randrange(low, max(low + 1, high))

    def names(self, family, count):
        rng = self.rng
        if isinstance(family.name, list):
            return list(family.name)
        if family.name is not None:
            return [family.name] * count
        if family.kind == "empty" and rng.random() < 0.5:
            return [rng.choice(EMPTY_NAMES).encode()] * count
        first = make_name(rng, family.large)
        names = [first.encode()]
        for _ in range(count - 1):
            # Copies keep their name in most cases, as copies usually do.
            names.append(first.encode() if rng.random() < 0.7 else
                         make_name(rng, family.large).encode())
        return names

    def place(self, family):
        contents = self.contents(family)
        members = [c for c, k in zip(contents, family.counts) for _ in range(k)]
        names = self.names(family, len(members))
        if len(names) < len(members):
            names = (names * len(members))[:len(members)]
        dirs = self.distinct_dirs(family, names)
        for content, name, d in zip(members, names, dirs):
            self.tree.files[d].add(name)
            self.files.append(File(d, name, content, family.kind))

    def distinct_dirs(self, family, names):
        """A folder per member, all different, where the member's name is still free."""
        tree, chosen = self.tree, []
        fixed = {"non-utf8": tree.odd_dir, "long-name": tree.deepest}.get(family.kind)
        for i, name in enumerate(names):
            if fixed is not None and i == 0:
                d = fixed
            else:
                d = tree.pick()
            while d in chosen or name in tree.files[d] or name in tree.children[d]:
                d = tree.pick()
            chosen.append(d)
        return chosen

    def add_hard_links(self, count):
        """Same-name links in other folders, and links under a name no other file has.

        A link under another name only goes to a file whose name key is its own, so which
        of its names a walker meets first cannot change the name mode's groups.
        """
        rng, tree = self.rng, self.tree
        keys = {}
        for f in self.files:
            key = (f.content.size, fold_ascii(f.name))
            keys[key] = keys.get(key, 0) + 1
        loners = [f for f in self.files
                  if keys[(f.content.size, fold_ascii(f.name))] == 1 and f.kind == "unique"]
        for i in range(count):
            if rng.random() < 0.6 or not loners:
                target = rng.choice(self.files)
                name = target.name
            else:
                target = rng.choice(loners)
                name = b"hardlink-%05d%s" % (i, os.path.splitext(target.name)[1])
            d = tree.pick()
            while name in tree.files[d] or name in tree.children[d] or d == target.dir:
                d = tree.pick()
            tree.files[d].add(name)
            target.links.append((d, name))


# ---------------------------------------------------------------------------------------------
# Writing

class Writer:
    def __init__(self, root, tree, pool):
        self.root = root
        self.tree = tree
        self.pool = pool
        self.dir_paths = [os.path.join(root, tree.path(d)) if d else root
                          for d in range(len(tree.parent))]

    def path(self, d, name):
        return os.path.join(self.dir_paths[d], name)

    def make_dirs(self):
        for d in range(1, len(self.dir_paths)):
            os.mkdir(self.dir_paths[d])

    def write_all(self, files, progress):
        by_content = {}
        for f in files:
            by_content.setdefault(id(f.content), []).append(f)
        done_bytes = 0
        for group in by_content.values():
            content = group[0].content
            self.write_content(content, [self.path(f.dir, f.name) for f in group])
            done_bytes += content.size * len(group)
            progress(done_bytes)
        for f in files:
            for d, name in f.links:
                os.link(self.path(f.dir, f.name), self.path(d, name))

    def write_content(self, content, paths):
        digest = hashlib.md5()
        handles = [open(p, "wb") for p in paths]
        try:
            for chunk in self.pool.chunks(content):
                digest.update(chunk)
                for h in handles:
                    h.write(chunk)
        finally:
            for h in handles:
                h.close()
        content.md5 = digest.hexdigest()
        content.sample = self.pool.sample(content) or content.md5

    def make_symlinks(self, rng, files, n_file_links, n_dir_links):
        """File and folder links (relative), a loop to an ancestor, a dangling link."""
        tree, made = self.tree, []
        for i in range(n_file_links):
            target = rng.choice(files)
            d = tree.pick()
            name = b"link-%04d-" % i + target.name
            self.symlink(self.path(target.dir, target.name), d, name)
            made.append(name)
        for i in range(n_dir_links):
            target = rng.randrange(1, len(tree.parent))
            d = tree.pick()
            self.symlink(self.dir_paths[target], d, b"shortcut-%03d-" % i + tree.name[target])
        deep = tree.deepest
        loop_target = deep
        for _ in range(5):
            loop_target = tree.parent[loop_target]
        self.symlink(self.dir_paths[loop_target], deep, b"loop-to-ancestor")
        self.symlink(self.root, tree.find(b"backup"), b"whole-tree")
        os.symlink(b"no-such-file.txt", self.path(tree.find(b"Downloads"), b"dangling.lnk"))
        os.symlink(b"self-loop", self.path(tree.find(b"Desktop"), b"self-loop"))

    def symlink(self, target_path, d, name):
        name = self.free_name(d, name)
        link = self.path(d, name)
        os.symlink(os.path.relpath(target_path, self.dir_paths[d]), link)

    def free_name(self, d, name):
        base, n = name, 2
        while name in self.tree.files[d] or name in self.tree.children[d]:
            name = base + b"-%d" % n
            n += 1
        self.tree.files[d].add(name)
        return name


# ---------------------------------------------------------------------------------------------
# Manifest: the groups each mode must find, one path per inode

def expected_groups(files):
    buckets = {"hash": {}, "partial": {}, "name": {}, "empty": {}}
    for f in files:
        c = f.content
        if c.size == 0:
            buckets["empty"].setdefault(0, []).append(f)
        else:
            buckets["hash"].setdefault((c.size, c.md5), []).append(f)
            buckets["partial"].setdefault((c.size, c.sample), []).append(f)
        buckets["name"].setdefault((c.size, fold_ascii(f.name)), []).append(f)
    return {mode: [g for g in b.values() if len(g) > 1] for mode, b in buckets.items()}


def build_manifest(args, tree, files, writer, stats):
    def rel(f):
        return os.fsdecode(os.path.relpath(writer.path(f.dir, f.name), writer.root))

    groups = expected_groups(files)
    expected = {mode: sorted(sorted(rel(f) for f in g) for g in gs)
                for mode, gs in groups.items()}
    sizes = {}
    for f in files:
        sizes[f.content.size] = sizes.get(f.content.size, 0) + 1
    composition = {}
    for f in files:
        entry = composition.setdefault(f.kind, {"files": 0, "bytes": 0})
        entry["files"] += 1
        entry["bytes"] += f.content.size
    depths = [tree.depth(d) for d in range(len(tree.parent))]
    return {
        "version": MANIFEST_VERSION,
        "generator": "bench/gen_tree.py",
        "seed": args.seed,
        "requested": {"files": args.files, "bytes": args.bytes},
        "tree": os.fsdecode(os.path.abspath(writer.root)),
        "counts": {
            "regular_entries": len(files) + sum(len(f.links) for f in files),
            "inodes": len(files),
            "bytes": sum(f.content.size for f in files),
            "size_shared_bytes": sum(f.content.size for f in files
                                     if f.content.size and sizes[f.content.size] > 1),
            "large_files": sum(1 for f in files if f.content.large),
            "folders": len(tree.parent) - 1,
            "max_depth": max(depths),
            "hard_links": sum(len(f.links) for f in files),
            "file_symlinks": stats["file_links"],
            "folder_symlinks": stats["dir_links"] + 2,
            "other_symlinks": 2,
            "empty_files": sum(1 for f in files if f.content.size == 0),
        },
        "composition": composition,
        "groups": {mode: {"groups": len(g), "inodes": sum(len(x) for x in g)}
                   for mode, g in expected.items()},
        "expected": expected,
    }


def manifest_path(root):
    return os.path.normpath(root) + ".manifest.json"


def verify_manifest_version(manifest, path):
    if manifest.get("version") != MANIFEST_VERSION:
        sys.exit(f"{path} was written by another version of gen_tree.py; write the tree again "
                 "(gen_tree.py --force)")
    return manifest


def incomplete_marker(root):
    return os.path.normpath(root) + ".incomplete"


# ---------------------------------------------------------------------------------------------

def generate(root, n_files, n_bytes, seed, quiet=False):
    """Writes the tree and its manifest; returns the manifest."""
    args = argparse.Namespace(files=n_files, bytes=n_bytes, seed=seed)
    say = (lambda *a: None) if quiet else (lambda *a: print(*a, file=sys.stderr, flush=True))
    started = time.monotonic()
    rng, pool, tree, files = plan_tree(n_files, n_bytes, seed)

    marker = incomplete_marker(root)
    os.makedirs(os.path.dirname(os.path.abspath(root)), exist_ok=True)
    with open(marker, "w") as m:
        m.write("tree being written by gen_tree.py\n")
    if os.path.lexists(manifest_path(root)):
        os.remove(manifest_path(root))
    os.mkdir(root)
    writer = Writer(os.fsencode(root), tree, pool)
    writer.make_dirs()
    total = sum(f.content.size for f in files)
    say(f"writing {len(files)} files ({total / 2**20:.0f} MiB) in {len(tree.parent) - 1} "
        f"folders to {root}")
    last = [started]

    def progress(done):
        now = time.monotonic()
        if now - last[0] >= 5:
            last[0] = now
            say(f"  {done / 2**20:8.0f} MiB written, {now - started:5.0f} s")

    writer.write_all(files, progress)
    link_rng = random.Random(rng.random())
    n_file_links = max(6, n_files // 500)
    n_dir_links = max(3, n_files // 5000)
    writer.make_symlinks(link_rng, files, n_file_links, n_dir_links)
    manifest = build_manifest(args, tree, files, writer,
                              {"file_links": n_file_links, "dir_links": n_dir_links})
    tmp = manifest_path(root) + ".tmp"
    with open(tmp, "w") as out:
        json.dump(manifest, out, indent=0)
    os.replace(tmp, manifest_path(root))
    os.remove(marker)
    say(f"done in {time.monotonic() - started:.0f} s; manifest {manifest_path(root)}")
    return manifest


def plan_tree(n_files, n_bytes, seed):
    """Everything but the writing: names, folders, sizes and contents of every file."""
    rng = random.Random(seed)
    pool = Pool(random.Random(rng.random()))
    planner = Planner(random.Random(rng.random()), n_files)
    families = planner.plan()
    scale = size_scale(families, n_bytes)
    tree = Tree(random.Random(rng.random()))
    tree.build(max(60, n_files // 10))
    layout = Layout(random.Random(rng.random()), tree, pool, scale)
    for family in families:
        layout.place(family)
    layout.add_hard_links(planner.n_links)
    return rng, pool, tree, layout.files


def describe_plan(n_files, n_bytes, seed):
    """Prints what a tree would hold, without writing it."""
    _rng, _pool, tree, files = plan_tree(n_files, n_bytes, seed)
    sizes, per_dir, kinds = {}, {}, {}
    for f in files:
        sizes[f.content.size] = sizes.get(f.content.size, 0) + 1
        per_dir[f.dir] = per_dir.get(f.dir, 0) + 1 + len(f.links)
        k = kinds.setdefault(f.kind, [0, 0])
        k[0] += 1
        k[1] += f.content.size
    total = sum(f.content.size for f in files)
    shared = sum(f.content.size for f in files if f.content.size and sizes[f.content.size] > 1)
    subdirs = [len(c) for c in tree.children]
    depths = [tree.depth(d) for d in range(len(tree.parent))]
    print(f"regular files {len(files) + sum(len(f.links) for f in files)} "
          f"({len(files)} inodes), {total / 2**20:.0f} MiB, "
          f"{sum(1 for f in files if f.content.large)} large files")
    print(f"size-shared bytes {shared / 2**20:.0f} MiB ({100 * shared / max(total, 1):.0f}%)")
    print(f"folders {len(tree.parent) - 1}: depth mean {sum(depths) / len(depths):.1f} "
          f"max {max(depths)}; subfolders max {max(subdirs)}; files per folder max "
          f"{max(per_dir.values())}, empty folders {len(tree.parent) - len(per_dir)}")
    for kind, (n, b) in sorted(kinds.items(), key=lambda kv: -kv[1][0]):
        print(f"  {kind:13} {n:8} files {b / 2**20:10.1f} MiB")


def size_scale(families, n_bytes):
    """Factors for the small and the large sizes so the tree holds about n_bytes."""
    small = large = 0
    for f in families:
        sizes = f.size if isinstance(f.size, list) else [f.size] * len(f.counts)
        total = sum(s * k for s, k in zip(sizes, f.counts))
        if f.large:
            large += total
        else:
            small += total
    large_budget = n_bytes * LARGE_SHARE if large else 0
    small_budget = n_bytes - large_budget
    return (small_budget / small if small else 1.0, large_budget / large if large else 1.0)


# ---------------------------------------------------------------------------------------------
# Verification: recompute the groups from the files on disk

def walk_regular(root):
    """(path bytes, stat) of every regular file under root, never following links."""
    stack = [os.fsencode(root)]
    while stack:
        d = stack.pop()
        try:
            entries = list(os.scandir(d))
        except OSError:
            continue
        for e in entries:
            if e.is_dir(follow_symlinks=False):
                stack.append(e.path)
            elif e.is_file(follow_symlinks=False):
                yield e.path, e.stat(follow_symlinks=False)


def file_digest(path, sample):
    with open(path, "rb") as fh:
        size = os.fstat(fh.fileno()).st_size
        if sample and size >= SAMPLE_LIMIT:
            head = fh.read(SAMPLE_HALF)
            fh.seek(size - SAMPLE_HALF)
            return hashlib.md5(head + fh.read(SAMPLE_HALF)).hexdigest()
        digest = hashlib.md5()
        while True:
            block = fh.read(CHUNK)
            if not block:
                return digest.hexdigest()
            digest.update(block)


def groups_from_disk(root):
    """Groups per mode as sets of frozensets of (dev, inode), read from the files."""
    inodes = {}
    for path, st in walk_regular(root):
        inodes.setdefault((st.st_dev, st.st_ino), (path, st.st_size))
    by_size = {}
    for key, (path, size) in inodes.items():
        by_size.setdefault(size, []).append((key, path))
    result = {"hash": {}, "partial": {}, "name": {}, "empty": {}}
    for size, members in by_size.items():
        for key, path in members:
            name = fold_ascii(os.path.basename(path))
            result["name"].setdefault((size, name), set()).add(key)
            if size == 0:
                result["empty"].setdefault(0, set()).add(key)
            elif len(members) > 1:
                result["hash"].setdefault((size, file_digest(path, False)), set()).add(key)
                result["partial"].setdefault((size, file_digest(path, True)), set()).add(key)
    return {m: {frozenset(g) for g in b.values() if len(g) > 1} for m, b in result.items()}


def manifest_groups(manifest, root, mode):
    out = set()
    for group in manifest["expected"][mode]:
        keys = set()
        for rel in group:
            st = os.lstat(os.path.join(os.fsencode(root), os.fsencode(rel)))
            keys.add((st.st_dev, st.st_ino))
        out.add(frozenset(keys))
    return out


def verify(root):
    with open(manifest_path(root), "rb") as fh:
        manifest = json.loads(fh.read().decode("utf-8", "surrogateescape"))
    truth = groups_from_disk(root)
    ok = True
    for mode in ("hash", "partial", "name", "empty"):
        want = manifest_groups(manifest, root, mode)
        got = truth[mode]
        same = want == got
        ok &= same
        print(f"{mode:8} manifest {len(want):6} groups, disk {len(got):6} groups: "
              f"{'agree' if same else 'DISAGREE'}")
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", help="folder to create (must not exist)")
    parser.add_argument("--small", action="store_true",
                        help=f"quick preset: {SMALL_PRESET[0]} files, "
                             f"{SMALL_PRESET[1] >> 20} MiB")
    parser.add_argument("--files", type=int, help="regular files, hard links included")
    parser.add_argument("--bytes", type=parse_size, help="total size, e.g. 6G or 200M")
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--force", action="store_true",
                        help="remove an existing tree written by this script first")
    parser.add_argument("--dry-run", action="store_true",
                        help="print what the tree would hold without writing it")
    parser.add_argument("--verify", action="store_true",
                        help="re-read an existing tree and check it against its manifest")
    args = parser.parse_args()
    if args.verify:
        return 0 if verify(args.out) else 1
    preset = SMALL_PRESET if args.small else FULL_PRESET
    n_files = args.files or preset[0]
    n_bytes = args.bytes or preset[1]
    if args.dry_run:
        describe_plan(n_files, n_bytes, args.seed)
        return 0
    if os.path.lexists(args.out):
        if not args.force:
            parser.error(f"{args.out} exists (use --force to replace a generated tree)")
        remove_tree(args.out)
    generate(args.out, n_files, n_bytes, args.seed)
    return 0


def remove_tree(root):
    """Removes a tree only when it carries this script's manifest or incomplete marker."""
    if not (os.path.exists(manifest_path(root)) or os.path.exists(incomplete_marker(root))):
        sys.exit(f"refusing to remove {root}: it was not written by gen_tree.py")
    shutil.rmtree(root)
    for extra in (manifest_path(root), incomplete_marker(root)):
        if os.path.exists(extra):
            os.remove(extra)


if __name__ == "__main__":
    sys.exit(main())
