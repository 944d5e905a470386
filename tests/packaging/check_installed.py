#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks an installed Tarnwick: the files are where the desktop and the programs look for
them, and the installed programs start from there on the system's libraries alone.

  check_installed.py --install BUILD VERSION PROBE
      `cmake --install` of BUILD into a temporary DESTDIR (prefix /usr), the checks below,
      then the uninstall script: afterwards only empty folders may remain.
  check_installed.py --deb PACKAGE VERSION [PROBE]
      the package's control fields, then the checks on its content unpacked into a
      temporary root with dpkg-deb -x.

PROBE is a small program that prints the language folder it finds; it is copied into the
installed bin folder and run from there.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
LANGUAGES = ["ChineseSimplified", "English", "French", "German", "Japanese",
             "PortugueseBrazil", "Russian", "Spanish"]
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
APP_ID = "io.github.tarnwick.tarnwick"
EXPECTED = (
    ["bin/tarnwick", "bin/tarnwick-cli",
     f"share/applications/{APP_ID}.desktop",
     f"share/metainfo/{APP_ID}.metainfo.xml",
     f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
     "share/man/man1/tarnwick.1.gz", "share/man/man1/tarnwick-cli.1.gz",
     "share/bash-completion/completions/tarnwick-cli",
     "share/zsh/vendor-completions/_tarnwick-cli",
     "share/doc/tarnwick/copyright", "share/doc/tarnwick/LICENSE",
     "share/doc/tarnwick/user-guide.md", "share/doc/tarnwick/privacy.md",
     "share/doc/tarnwick/uninstall.md"]
    + [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES]
    + [f"share/tarnwick/Languages/{name}.ini" for name in LANGUAGES])
# Shipped only once they are written; installed whenever they exist.
OPTIONAL_DOCS = ["user-guide.md", "privacy.md"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def private_environment(scratch):
    """A home and XDG folders of our own, no library path, nothing from the caller."""
    env = {"PATH": "/usr/bin:/bin", "LD_LIBRARY_PATH": "", "LANG": "C.UTF-8",
           "QT_QPA_PLATFORM": "offscreen"}
    for name, sub in [("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                      ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_RUNTIME_DIR", "runtime"), ("TMPDIR", "tmp")]:
        path = scratch / sub
        path.mkdir(mode=0o700, exist_ok=True)
        env[name] = str(path)
    return env


def check_files(prefix):
    for relative in EXPECTED:
        check((prefix / relative).is_file(), f"not installed: {relative}")
    for program in ["bin/tarnwick", "bin/tarnwick-cli"]:
        check(os.access(prefix / program, os.X_OK), f"not executable: {program}")
    for doc in OPTIONAL_DOCS:
        if (SOURCE / "docs" / doc).exists():
            check((prefix / "share/doc/tarnwick" / doc).is_file(), f"not installed: {doc}")
    # The installed manual pages are readable through man itself.
    for page in ["tarnwick.1.gz", "tarnwick-cli.1.gz"]:
        result = subprocess.run(["man", "-l", str(prefix / "share/man/man1" / page)],
                                capture_output=True, text=True,
                                env={"PATH": "/usr/bin:/bin", "MANWIDTH": "80",
                                     "MANPAGER": "cat", "LANG": "C.UTF-8"})
        check(result.returncode == 0 and "SYNOPSIS" in result.stdout and not result.stderr,
              f"man -l {page}: {result.stderr.strip()}")


def check_validators(prefix):
    """The installed desktop entry and metainfo pass their validators strictly: a warning or
    even a pedantic hint fails, as it would in a software centre's checks."""
    metainfo = prefix / f"share/metainfo/{APP_ID}.metainfo.xml"
    entry = prefix / f"share/applications/{APP_ID}.desktop"
    if not metainfo.is_file() or not entry.is_file():
        return  # check_files has said so
    result = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain", "--strict",
                             "--pedantic", str(metainfo)], capture_output=True, text=True)
    check(result.returncode == 0 and "pedantic:" not in result.stdout,
          f"appstreamcli validate {metainfo.name}:\n{result.stdout}{result.stderr}")
    result = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True,
                            text=True)
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate {entry.name}: {result.stdout}{result.stderr}")
    # The entry's icon is installed under the name it gives.
    icon = dict(line.split("=", 1) for line in entry.read_text(encoding="utf-8").splitlines()
                if "=" in line).get("Icon")
    check(icon == APP_ID and (prefix / f"share/icons/hicolor/scalable/apps/{icon}.svg").is_file(),
          f"the entry's icon {icon} is not installed")


def check_libraries(prefix):
    """Each program resolves every library without help, and none from a build tree."""
    for program in ["bin/tarnwick", "bin/tarnwick-cli"]:
        result = subprocess.run(["ldd", str(prefix / program)], capture_output=True, text=True,
                                env={"PATH": "/usr/bin:/bin", "LD_LIBRARY_PATH": ""})
        check(result.returncode == 0, f"ldd {program}: {result.stderr.strip()}")
        check("not found" not in result.stdout, f"{program}: a library is missing:\n{result.stdout}")
        check(str(SOURCE) not in result.stdout, f"{program} links from the source tree")
        dynamic = subprocess.run(["readelf", "-d", str(prefix / program)],
                                 capture_output=True, text=True).stdout
        check("RPATH" not in dynamic and "RUNPATH" not in dynamic,
              f"{program} carries a library search path")


def check_cli(prefix, version, scratch):
    env = private_environment(scratch)
    cli = str(prefix / "bin/tarnwick-cli")
    result = subprocess.run([cli, "--version"], capture_output=True, text=True, env=env,
                            timeout=60)
    check(result.returncode == 0 and result.stdout == f"tarnwick-cli {version}\n",
          f"tarnwick-cli --version said {result.stdout!r} (status {result.returncode})")
    # One real search: two equal files and a different one.
    tree = scratch / "tree"
    (tree / "a").mkdir(parents=True)
    (tree / "a/one.txt").write_bytes(b"same content\n")
    (tree / "two.txt").write_bytes(b"same content\n")
    (tree / "other.txt").write_bytes(b"other content\n")
    result = subprocess.run([cli, "--format", "text", str(tree)], capture_output=True,
                            text=True, env=env, timeout=60)
    check(result.returncode == 0 and
          sorted(result.stdout.split()) == [str(tree / "a/one.txt"), str(tree / "two.txt")],
          f"installed tarnwick-cli found {result.stdout!r} (status {result.returncode})")


def check_languages(prefix, probe, scratch):
    if not probe:
        return
    installed_probe = prefix / "bin" / Path(probe).name
    shutil.copy2(probe, installed_probe)
    try:
        result = subprocess.run([str(installed_probe)], capture_output=True, text=True,
                                env=private_environment(scratch), timeout=60)
    finally:
        installed_probe.unlink()
    lines = result.stdout.splitlines()
    folder = prefix / "share/tarnwick/Languages"
    check(lines[:1] == [f"folder {folder}"],
          f"an installed program looks for its languages in {lines[:1]}, not in {folder}")
    bases = [line.split("=", 1)[0] for line in lines[1:]]
    check(bases == LANGUAGES, f"installed languages: {bases}")
    # The native names come from the files' content, so the files were read.
    check("German=Deutsch" in lines, f"German.ini not read from {folder}: {lines}")


def check_gui(prefix, scratch):
    """The installed desktop program starts on the offscreen platform and runs its event
    loop: its single-instance socket appears and a second start hands over and ends with 0."""
    env = private_environment(scratch)
    socket = Path(env["XDG_RUNTIME_DIR"]) / f"TRKMutex2012-{os.getuid()}.sock"
    gui = str(prefix / "bin/tarnwick")
    log = open(scratch / "gui.log", "w+")
    first = subprocess.Popen([gui], stdout=log, stderr=subprocess.STDOUT, env=env,
                             stdin=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60  # a guard against a hang, not a speed check
        while not socket.exists() and first.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        if not check(socket.exists() and first.poll() is None,
                     f"the installed tarnwick did not start (status {first.poll()})"):
            return
        second = subprocess.run([gui], capture_output=True, text=True, env=env, timeout=60,
                                stdin=subprocess.DEVNULL)
        check(second.returncode == 0,
              f"a second start of the installed tarnwick ended with {second.returncode}: "
              f"{second.stderr}")
        check(first.poll() is None, "the installed tarnwick ended after a second start")
    finally:
        if first.poll() is None:
            first.send_signal(signal.SIGTERM)
            try:
                first.wait(30)
            except subprocess.TimeoutExpired:
                first.kill()
                first.wait()
        log.seek(0)
        output = log.read()
        log.close()
        if failures and output:
            print("tarnwick's output:\n" + output)


def check_tree(prefix, version, probe):
    with tempfile.TemporaryDirectory(prefix="tarnwick-run-") as scratch_name:
        scratch = Path(scratch_name)
        check_files(prefix)
        check_validators(prefix)
        if failures:
            return
        check_libraries(prefix)
        check_cli(prefix, version, scratch)
        check_languages(prefix, probe, scratch)
        check_gui(prefix, scratch)


def install_and_uninstall(build, version, probe):
    with tempfile.TemporaryDirectory(prefix="tarnwick-install-") as destdir_name:
        destdir = Path(destdir_name)
        # One component, so the manifest of a real installation from this build folder
        # (install_manifest.txt, which `make uninstall` reads) is left alone.
        manifest = Path(build) / "install_manifest_Unspecified.txt"
        result = subprocess.run(
            ["cmake", "--install", build, "--prefix", "/usr", "--component", "Unspecified"],
            capture_output=True, text=True, env={**os.environ, "DESTDIR": str(destdir)})
        if not check(result.returncode == 0, f"cmake --install failed:\n{result.stderr}"):
            return
        check_tree(destdir / "usr", version, probe)

        # The manifest lists the paths without DESTDIR.
        listed = {Path(str(destdir) + line) for line in manifest.read_text().splitlines()}
        present = {p for p in destdir.rglob("*") if not p.is_dir() or p.is_symlink()}
        check(present == listed,
              f"installed but not in the manifest: {sorted(map(str, present - listed))}; "
              f"in the manifest but missing: {sorted(map(str, listed - present))}")
        # A file the user put beside the installed ones must survive the uninstall.
        keep = destdir / "usr/share/tarnwick/Languages/Mine.ini"
        keep.write_text("mine")
        result = subprocess.run(
            ["cmake", f"-DMANIFEST={manifest}", "-P", str(SOURCE / "cmake/Uninstall.cmake")],
            capture_output=True, text=True, env={**os.environ, "DESTDIR": str(destdir)})
        manifest.unlink()
        check(result.returncode == 0, f"uninstall failed:\n{result.stderr}")
        left = sorted(str(p.relative_to(destdir)) for p in destdir.rglob("*")
                      if not p.is_dir() or p.is_symlink())
        check(left == ["usr/share/tarnwick/Languages/Mine.ini"],
              f"after the uninstall: {left}")


def control_field(package, field):
    return subprocess.run(["dpkg-deb", "-f", package, field], capture_output=True,
                          text=True).stdout.strip()


def check_package(package, version, probe):
    check(Path(package).name.startswith(f"tarnwick_{version}_"),
          f"package file name {Path(package).name}")
    check(control_field(package, "Package") == "tarnwick", "package name")
    check(control_field(package, "Version") == version, "package version")
    check(control_field(package, "Section") == "utils", "package section")
    depends = [d.split()[0] for d in re.split(r",\s*", control_field(package, "Depends")) if d]
    # Found by dpkg-shlibdeps in the programs, not written by hand.
    for library in ["libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                    "libqt6network6", "libqt6svg6", "libssl3", "libzip4"]:
        check(library in depends, f"{library} missing from Depends: {depends}")
    # apt can satisfy every dependency from what it knows (as `apt install ./package` would).
    result = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends",
                             str(Path(package).resolve())], capture_output=True, text=True)
    check(result.returncode == 0, f"apt-get cannot install the package:\n{result.stderr}")
    with tempfile.TemporaryDirectory(prefix="tarnwick-deb-") as root_name:
        root = Path(root_name)
        result = subprocess.run(["dpkg-deb", "-x", package, str(root)], capture_output=True,
                                text=True)
        if not check(result.returncode == 0, f"dpkg-deb -x: {result.stderr}"):
            return
        for path in root.rglob("*"):
            relative = path.relative_to(root)
            check(relative.parts[0] == "usr", f"the package writes outside /usr: {relative}")
        check_tree(root / "usr", version, probe)


def main(argv):
    if len(argv) < 4 or argv[1] not in ("--install", "--deb"):
        print(__doc__)
        return 2
    probe = argv[4] if len(argv) > 4 else None
    if argv[1] == "--install":
        install_and_uninstall(argv[2], argv[3], probe)
    else:
        check_package(argv[2], argv[3], probe)
    print(f"{len(failures)} failure(s)" if failures else "all packaging checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
