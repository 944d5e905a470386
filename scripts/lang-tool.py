#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Helps translators with Tarnwick's language files.

Language files are INI text in UTF-16 little-endian with a byte-order mark and CR LF line
ends. Edit them as UTF-8 and convert back:

  lang-tool.py to-utf8   languages/German.ini  German.txt   # for editing
  lang-tool.py from-utf8 German.txt  languages/German.ini    # back to the program's format
  lang-tool.py missing   languages/German.ini               # keys of English.ini it lacks
  lang-tool.py check                                        # every file in languages/
  lang-tool.py set languages/German.ini Message Key "Text"  # add or change one entry

`missing` and `check` also report format arguments (%d, %s, ...) that differ from English
and entries whose value is empty (the program treats those as missing). They exit with 1
when they find anything.
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LANGUAGES = ROOT / "languages"
BOM = b"\xff\xfe"
FORMAT_ARG = re.compile(r"%(?:\d+:)?-?\d*(?:\.\d+)?[a-zA-Z]|%%")


def read_text(path):
    data = pathlib.Path(path).read_bytes()
    if data.startswith(BOM):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("utf-8")


def write_language_file(path, text):
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    data = BOM + "\r\n".join(lines).encode("utf-16-le") + "\r\n".encode("utf-16-le")
    pathlib.Path(path).write_bytes(data)


def parse(text):
    """Entries as the program reads them: {(section, key): value}, names folded, first wins."""
    entries, order, section = {}, [], None
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            end = line.find("]")
            section = (line[1:end] if end >= 0 else line[1:]).strip().casefold()
            continue
        if "=" not in line or not section:
            continue
        key, value = line.split("=", 1)
        name = (section, key.strip().casefold())
        if name[1] and name not in entries:
            entries[name] = value.strip()
            order.append(name)
    return entries, order


def format_args(value):
    return [a for a in FORMAT_ARG.findall(value) if a != "%%"]


def problems(english, other):
    found = []
    for name, value in english.items():
        if not other.get(name):
            found.append(f"missing [{name[0]}] {name[1]}")
        elif format_args(other[name]) != format_args(value):
            found.append(f"format arguments of [{name[0]}] {name[1]}: "
                         f"{format_args(other[name])} instead of {format_args(value)}")
    return found


def file_format_problems(path):
    data = pathlib.Path(path).read_bytes()
    found = []
    if not data.startswith(BOM):
        found.append("does not start with the UTF-16LE byte-order mark")
    elif len(data) % 2:
        found.append("odd number of bytes")
    else:
        text = data[2:].decode("utf-16-le", errors="replace")
        if re.search(r"(?<!\r)\n", text):
            found.append("has line ends without CR")
    return found


def cmd_to_utf8(args):
    text = read_text(args.source).replace("\r\n", "\n")
    pathlib.Path(args.target).write_text(text, encoding="utf-8")


def cmd_from_utf8(args):
    write_language_file(args.target, read_text(args.source))


def report(path, found):
    for line in found:
        print(f"{path}: {line}")
    return bool(found)


def cmd_missing(args):
    english, _ = parse(read_text(args.english))
    other, _ = parse(read_text(args.file))
    return 1 if report(args.file, problems(english, other)) else 0


def cmd_check(args):
    english_path = LANGUAGES / "English.ini"
    english, _ = parse(read_text(english_path))
    failed = report(english_path, file_format_problems(english_path))
    failed |= report(english_path, [f"empty [{s}] {k}" for (s, k), v in english.items() if not v])
    for path in sorted(LANGUAGES.glob("*.ini")):
        if path.name == "English.ini":
            continue
        failed |= report(path, file_format_problems(path))
        other, _ = parse(read_text(path))
        failed |= report(path, problems(english, other))
    return 1 if failed else 0


def set_entry(text, section, key, value):
    """Text with [section] key=value set: replaced in place, else added at the section's end."""
    lines = text.replace("\r\n", "\n").split("\n")
    current, section_end, found = None, None, False
    for i, raw in enumerate(lines):
        line = raw.strip()
        if line.startswith("["):
            current = line[1:line.find("]")].strip().casefold()
            continue
        if current == section.casefold():
            if "=" in line and line.split("=", 1)[0].strip().casefold() == key.casefold():
                lines[i] = f"{key}={value}"
                found = True
                break
            if line:
                section_end = i + 1
    if not found:
        if section_end is None:
            lines += ["", f"[{section}]"]
            section_end = len(lines)
        lines.insert(section_end, f"{key}={value}")
    return "\n".join(lines)


def cmd_set(args):
    import fcntl
    # Several editors may add texts at once; one at a time rewrites a file.
    with open(LANGUAGES / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        text = read_text(args.file)
        write_language_file(args.file, set_entry(text, args.section, args.key, args.value))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("to-utf8", help="language file -> UTF-8 text with LF line ends")
    p.add_argument("source")
    p.add_argument("target")
    p.set_defaults(run=cmd_to_utf8)
    p = sub.add_parser("from-utf8", help="UTF-8 text -> language file (UTF-16LE, BOM, CR LF)")
    p.add_argument("source")
    p.add_argument("target")
    p.set_defaults(run=cmd_from_utf8)
    p = sub.add_parser("missing", help="keys of English.ini that a language file lacks")
    p.add_argument("file")
    p.add_argument("--english", default=str(LANGUAGES / "English.ini"))
    p.set_defaults(run=cmd_missing)
    p = sub.add_parser("set", help="add or change one entry of a language file")
    p.add_argument("file")
    p.add_argument("section")
    p.add_argument("key")
    p.add_argument("value")
    p.set_defaults(run=cmd_set)
    p = sub.add_parser("check", help="check every file in languages/")
    p.set_defaults(run=cmd_check)
    args = parser.parse_args()
    return args.run(args) or 0


if __name__ == "__main__":
    sys.exit(main())
