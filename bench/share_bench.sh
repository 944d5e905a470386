#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copy-on-write sharing of duplicates on loop-mounted Btrfs and XFS (reflink=1) images:
# tarnwick-cli --delete dedupe against duperemove, jdupes -B and rmlint's clone script, each
# on a fresh file system holding the same tree. Reports per tool the wall time, the space
# reclaimed (free space before and after, from df, after a sync) and how many files a second
# run touched (files whose extent map changed, and the FIDEDUPERANGE calls it made). The page cache is not dropped (the machine
# is shared), so every tool reads a tree just written; each gets a fresh file system.
#
# Usage (as root; runs itself in a private mount namespace):
#   bench/share_bench.sh [--cli PATH] [--files N] [--bytes SIZE] [--fs "btrfs xfs"]
set -euo pipefail

cli="${TARNWICK_CLI:-build/src/cli/tarnwick-cli}"
files=3000
bytes=300M
filesystems="btrfs xfs"
tools="tarnwick tarnwick-partial duperemove jdupes rmlint"
while [ $# -gt 0 ]; do
    case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --bytes) bytes="$2"; shift 2 ;;
    --fs) filesystems="$2"; shift 2 ;;
    --tools) tools="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
cli="$(realpath "$cli")"
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${SHARE_BENCH_INNER:-}" ]; then
    [ "$(id -u)" -eq 0 ] || { echo "needs root (loop mounts)" >&2; exit 1; }
    export SHARE_BENCH_INNER=1
    exec unshare -m --propagation private "$0" --cli "$cli" --files "$files" --bytes "$bytes" \
        --fs "$filesystems" --tools "$tools"
fi

work="$(mktemp -d /tmp/share-bench.XXXXXX)"
trap 'umount "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/mnt" "$work/home"
python3 "$here/gen_tree.py" --files "$files" --bytes "$bytes" --seed 24 "$work/tree" >/dev/null

# The extent map of every regular file, one line each, to tell which files a run touched.
extent_maps() {
    find "$1" -type f -print0 | sort -z | xargs -0 -r filefrag -e 2>/dev/null | python3 -c '
import sys, hashlib
name, lines = None, []
def flush():
    if name is not None:
        print(hashlib.md5("".join(lines).encode(errors="surrogateescape")).hexdigest(), name.encode(errors="surrogateescape").hex())
for line in sys.stdin:
    if line.startswith("Filesystem type is:"):
        continue
    if line.startswith("File size of "):
        flush()
        name, lines = line[len("File size of "):].rsplit(" is ", 1)[0], []
    else:
        lines.append(line)
flush()
'
}

available() {
    sync -f "$1"
    [ "$2" = btrfs ] && btrfs filesystem sync "$1" >/dev/null 2>&1 || true
    df --output=avail -B1 "$1" | tail -1 | tr -d ' '
}

# With trace set, the run goes under strace and its FIDEDUPERANGE calls are counted there.
run_tool() {
    local tool="$1" dir="$2"
    local -a pre=()
    [ -n "${trace:-}" ] && pre=(strace -f -qq -e trace=ioctl -o "$trace")
    case "$tool" in
    tarnwick | tarnwick-partial)
        # The sample mode is safe here too: the kernel compares every byte before sharing,
        # and refuses files that only look alike ("content differs").
        local mode=hash
        [ "$tool" = tarnwick-partial ] && mode=partial
        HOME="$work/home" XDG_CONFIG_HOME="$work/home/c" XDG_DATA_HOME="$work/home/d" \
            XDG_CACHE_HOME="$work/home/k" "${pre[@]}" "$cli" --no-cache --mode "$mode" \
            --select first --delete dedupe "$dir" >/dev/null 2>&1 || true ;;
    duperemove) "${pre[@]}" duperemove -dr -q "$dir" >/dev/null 2>&1 || true ;;
    jdupes) "${pre[@]}" jdupes -rBq "$dir" >/dev/null 2>&1 || true ;;
    rmlint)
        (cd "$work" && rmlint -T df "$dir" -o sh:"$work/rmlint.sh" -c sh:clone \
            >/dev/null 2>&1 && "${pre[@]}" sh "$work/rmlint.sh" -d >/dev/null 2>&1) || true
        rm -f "$work/rmlint.sh" "$work/rmlint.json" ;;
    esac
}

printf '%-6s %-16s %9s %14s %14s %14s\n' fs tool seconds reclaimed_MiB remapped_again \
    dedupe_calls_again
for fs in $filesystems; do
    for tool in $tools; do
        rm -f "$work/disk.img"
        truncate -s 2G "$work/disk.img"
        if [ "$fs" = xfs ]; then mkfs.xfs -q -f -m reflink=1 "$work/disk.img"
        else mkfs.btrfs -q -f "$work/disk.img" >/dev/null; fi
        mount -o loop "$work/disk.img" "$work/mnt"
        cp -a --reflink=never "$work/tree" "$work/mnt/tree"
        # Only this file system is synced: the machine's page cache is shared with others.
        sync -f "$work/mnt"
        before=$(available "$work/mnt" "$fs")
        start=$(date +%s.%N)
        run_tool "$tool" "$work/mnt/tree"
        end=$(date +%s.%N)
        after=$(available "$work/mnt" "$fs")
        extent_maps "$work/mnt/tree" >"$work/maps1"
        trace="$work/trace" run_tool "$tool" "$work/mnt/tree"
        calls=$(grep -c FIDEDUPERANGE "$work/trace" || true)
        extent_maps "$work/mnt/tree" >"$work/maps2"
        touched=$(diff "$work/maps1" "$work/maps2" | grep -c '^>' || true)
        printf '%-6s %-16s %9.2f %14.1f %14d %14d\n' "$fs" "$tool" "$(echo "$end - $start" | bc)" \
            "$(echo "($after - $before) / 1048576" | bc -l)" "$touched" "$calls"
        umount "$work/mnt"
    done
done
