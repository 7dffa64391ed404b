#!/usr/bin/env bash
# Takes a picture of Vostra's main window half-way through an estimation run on a virtual X server:
# <build>/screenshot-estimate.png (the progress bar above the status bar, the status text, the greyed
# menus and toolbar). The run is the weighted weekly definition of the demo database, made by the
# program test of the run, which grabs the window when the progress bar passes half-way.
#   scripts/screenshot-estimate.sh [build-dir]
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
out="$build/screenshot-estimate.png"
test_program="$build/tests/estimation/engine/tst_estimate_program"
command -v Xvfb >/dev/null || { echo "screenshot: Xvfb is missing (scripts/install-deps.sh test)" >&2; exit 1; }
[ -x "$test_program" ] || { echo "screenshot: $test_program is not built" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

rm -f "$out"
QT_QPA_PLATFORM=xcb VOSTRA_ESTIMATE_SCREENSHOT="$out" timeout 120 "$test_program" weightedWeeklyDemoEstimate \
  >"$work/test.log" 2>&1 || { cat "$work/test.log" >&2; exit 1; }
[ -s "$out" ] || { echo "screenshot: no picture was taken" >&2; cat "$work/test.log" >&2; exit 1; }
echo "screenshot: $out"
