#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the desktop program where a display exists; elsewhere shows the main job, a
# duplicate search of the home folder, in the command-line front end.
set -euo pipefail
build=${1:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/src/gui/tarnwick" ]; then
    exec "$build/src/gui/tarnwick"
fi
if [ -x "$build/src/gui/tarnwick" ]; then
    echo "No display here (DISPLAY and WAYLAND_DISPLAY are unset): the desktop program cannot open its window."
else
    echo "The desktop program is not part of this build yet."
fi
echo "Showing the main job instead: a whole-content duplicate search of $HOME."
echo
exec "$build/src/cli/tarnwick-cli" --mode hash --summary "$HOME"
