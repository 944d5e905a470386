#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the files an installation adds besides the programs: the desktop entry and the
AppStream metainfo pass their validators and agree with the program, the manual pages render
without a warning, and the manual page and the shell completions know every option that
tarnwick-cli --help lists, and nothing else.

  check_sources.py CLI VERSION
"""

import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent.parent
DATA = SOURCE / "data"
MAN = SOURCE / "man"
COMPLETIONS = SOURCE / "completions"
# The one reverse-DNS ID of the desktop entry, the AppStream component and the icon.
APP_ID = "io.github.tarnwick.tarnwick"
LOCALES = ["de", "es", "fr", "ja", "pt_BR", "ru", "zh_CN"]
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def help_options(cli):
    """Every option the CLI's help lists, short and long."""
    text = run([cli, "--help"]).stdout
    options = set()
    for line in text.splitlines():
        match = re.match(r"^  ((?:-\w, )?--[\w-]+)", line)
        if match:
            options.update(match.group(1).split(", "))
    check({"--mode", "--help", "-h", "-o", "--output"} <= options,
          f"could not read the options from tarnwick-cli --help: {sorted(options)}")
    return options, text


def check_desktop_entry():
    entry = DATA / f"{APP_ID}.desktop"
    result = run(["desktop-file-validate", str(entry)])
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout}{result.stderr}")
    lines = entry.read_text(encoding="utf-8").splitlines()
    keys = dict(line.split("=", 1) for line in lines if "=" in line)
    check(keys.get("Exec") == "tarnwick", "Exec must start the installed program")
    check(keys.get("Icon") == APP_ID, "Icon must name the installed icon")
    check("MimeType" not in keys, "the program opens no file type")
    check("Utility" in keys.get("Categories", "").split(";"), "main category Utility")
    for locale in LOCALES:
        for key in ["GenericName", "Comment"]:
            check(keys.get(f"{key}[{locale}]"), f"{key}[{locale}] missing")
    # On Wayland the launcher matches a window to its entry by this name.
    main = (SOURCE / "src/gui/shell/main.cpp").read_text()
    match = re.search(r'setDesktopFileName\(QStringLiteral\("([^"]+)"\)\)', main)
    check(match and f"{match.group(1)}.desktop" == entry.name,
          f"the program calls itself {match and match.group(1)}, the entry is {entry.name}")


def check_metainfo(version):
    metainfo = DATA / f"{APP_ID}.metainfo.xml"
    # Strict: a warning fails as an error does; even a pedantic hint is reported.
    result = run(["appstreamcli", "validate", "--no-net", "--explain", "--strict", "--pedantic",
                  str(metainfo)])
    check(result.returncode == 0 and "pedantic:" not in result.stdout,
          f"appstreamcli validate:\n{result.stdout}{result.stderr}")
    root = ET.parse(metainfo).getroot()
    check(root.findtext("id") == APP_ID, "component ID")
    check(root.findtext("launchable") == f"{APP_ID}.desktop", "launchable")
    check((DATA / root.findtext("launchable")).is_file(), "the launchable entry is shipped")
    check(sorted(b.text for b in root.iter("binary")) == ["tarnwick", "tarnwick-cli"],
          "provides both programs")
    check(root.findtext("project_license") == "GPL-3.0-or-later", "project licence")
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    summaries = {s.get(lang) for s in root.findall("summary")}
    check(summaries == {None, *LOCALES}, f"summaries in {sorted(map(str, summaries))}")
    releases = root.findall("releases/release")
    release = ".".join(version.split(".")[:3])
    check(releases and releases[0].get("version") == release,
          f"the newest release in the metainfo is not {release}")
    check(releases and releases[0].find("description") is not None, "release notes")


def check_icons():
    svg = (DATA / f"icons/hicolor/scalable/apps/{APP_ID}.svg").read_text()
    check("@" not in svg, "the installed icon still holds colour tokens")
    for size in ICON_SIZES:
        png = (DATA / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png").read_bytes()
        check(png[:8] == b"\x89PNG\r\n\x1a\n", f"{size}x{size}: not a PNG")
        width, height = struct.unpack(">II", png[16:24])
        check((width, height) == (size, size), f"{size}x{size} icon is {width}x{height}")


def check_man_pages(options, help_text, version):
    release = ".".join(version.split(".")[:3])
    for page in ["tarnwick.1", "tarnwick-cli.1"]:
        text = (MAN / page).read_text()
        check(re.search(rf'^\.TH .*"Tarnwick {re.escape(release)}"', text, re.M),
              f"{page}: .TH does not name Tarnwick {release}")
        for width in [60, 80, 120]:
            result = run(["groff", "-ww", "-man", "-Tutf8", "-z", f"-rLL={width}n",
                          str(MAN / page)])
            check(result.returncode == 0 and not result.stderr,
                  f"{page} at {width} columns: {result.stderr}")
    text = (MAN / "tarnwick-cli.1").read_text().replace("\\-", "-")
    documented = set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", text))
    for option in sorted(options):
        check(option in documented, f"tarnwick-cli.1 does not describe {option}")
    # Every exit status the help names has its entry.
    statuses = re.findall(r"(\d+) (?:when|for)", help_text.split("Exit status:")[-1])
    check(len(statuses) >= 3, f"exit statuses in --help: {statuses}")
    section = text.split(".SH EXIT STATUS")[-1].split(".SH")[0]
    for status in statuses:
        check(f".B {status}\n" in section, f"tarnwick-cli.1 lacks exit status {status}")


BASH_DRIVER = r"""
source /usr/share/bash-completion/bash_completion
source "$1"
shift
for line in "$@"; do
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tarnwick_cli tarnwick-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\t' "${COMPREPLY[@]}"
    printf '\n'
done
"""


def check_bash_completion(options):
    script = COMPLETIONS / "tarnwick-cli"
    result = run(["bash", "-n", str(script)])
    check(result.returncode == 0, f"bash -n: {result.stderr}")
    if not Path("/usr/share/bash-completion/bash_completion").exists():
        print("bash-completion is not installed: its answers are not checked")
        return
    long_options = {o for o in options if o.startswith("--")}
    # (what was typed, what the completion must offer); run in a folder holding the folders
    # "photos" and "--odd" and the file "list.txt".
    cases = [
        ("tarnwick-cli --mode ", {"name", "partial", "hash", "empty", "folders", "pictures"}),
        ("tarnwick-cli --mode=p", {"partial", "pictures"}),
        ("tarnwick-cli --similarity ", set()),
        ("tarnwick-cli --format ", {"text", "csv", "json"}),
        ("tarnwick-cli --format=c", {"csv"}),
        ("tarnwick-cli --min ", set()),
        ("tarnwick-cli --max 1", set()),
        ("tarnwick-cli --include ", set()),
        ("tarnwick-cli --exclude ", set()),
        ("tarnwick-cli --exclude-dir ", {"photos", "--odd"}),
        ("tarnwick-cli -o ", {"photos", "--odd", "list.txt"}),
        ("tarnwick-cli --output ", {"photos", "--odd", "list.txt"}),
        ("tarnwick-cli --", long_options),
        ("tarnwick-cli -", options),
        ("tarnwick-cli --su", {"--summary"}),
        ("tarnwick-cli --mode hash ", {"photos", "--odd"}),
        ("tarnwick-cli -- --", {"--odd"}),
        ("tarnwick-cli --help ", set()),
    ]
    with tempfile.TemporaryDirectory(prefix="tarnwick-completion-") as folder:
        (Path(folder) / "photos").mkdir()
        (Path(folder) / "--odd").mkdir()
        (Path(folder) / "list.txt").write_text("")
        result = run(["bash", "-c", BASH_DRIVER, "driver", str(script)] +
                     [typed for typed, _ in cases], cwd=folder)
    answers = result.stdout.split("\n")
    check(result.returncode == 0 and len(answers) >= len(cases),
          f"the bash completion failed: {result.stderr}")
    for (typed, expected), answer in zip(cases, answers):
        offered = {word.rstrip("/") for word in answer.split("\t") if word}
        check(offered == expected,
              f"bash: {typed!r} offers {sorted(offered)}, expected {sorted(expected)}")


def check_zsh_completion(options):
    script = COMPLETIONS / "_tarnwick-cli"
    text = script.read_text()
    check(text.startswith("#compdef tarnwick-cli\n"), "zsh: #compdef line")
    specs = set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)(?=[=+\[},])", text))
    check(specs == options, f"zsh completes {sorted(specs)}, the CLI has {sorted(options)}")
    if shutil.which("zsh"):
        result = run(["zsh", "-n", str(script)])
        check(result.returncode == 0, f"zsh -n: {result.stderr}")
    else:
        print("zsh is not installed: the zsh completion's syntax is not checked")


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    cli, version = argv[1], argv[2]
    options, help_text = help_options(cli)
    check_desktop_entry()
    check_metainfo(version)
    check_icons()
    check_man_pages(options, help_text, version)
    check_bash_completion(options)
    check_zsh_completion(options)
    print(f"{len(failures)} failure(s)" if failures else "all packaging file checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
