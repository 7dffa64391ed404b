#!/usr/bin/env bash
# Takes a picture on a virtual X server:
#   scripts/screenshot.sh [build-dir]          Vostra's main window: <build>/screenshot-main.png
#   scripts/screenshot.sh [build-dir] tabulo   Tabulo started from Vostra's View menu (F12), over
#                                              Vostra's window: <build>/screenshot-tabulo.png
#   scripts/screenshot.sh [build-dir] assistant  Tabulo's Export Assistant opened from its Tools
#                                              menu, walked with the keyboard: a report, one of its
#                                              queries with its destination, a table with its rows:
#                                              <build>/screenshot-assistant.png
# Vostra runs against the demo survey database with settings, log and data in a temporary
# folder, and with a system password already stored so that no first-run dialog waits. Every
# wait is bounded; the X server, Vostra and Tabulo are stopped by their process ids at the end.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
what=${2:-vostra}
out="$build/screenshot-main.png"
[ "$what" = tabulo ] && out="$build/screenshot-tabulo.png"
[ "$what" = assistant ] && out="$build/screenshot-assistant.png"
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done
[ -x "$build/bin/Vostra" ] || { echo "screenshot: $build/bin/Vostra is not built" >&2; exit 1; }
[ "$what" = vostra ] || [ -x "$build/bin/Tabulo" ] || { echo "screenshot: $build/bin/Tabulo is not built" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
vostra_pid=""
tabulo_pid=""
cleanup() {
  [ -n "$tabulo_pid" ] && kill "$tabulo_pid" 2>/dev/null || true
  [ -n "$vostra_pid" ] && kill "$vostra_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export VOSTRA_CONFIG_DIR="$work/config"
export VOSTRA_EVENT_LOG="$work/events.log"
export XDG_DATA_HOME="$work/data"
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The demo database, recorded as the first recent database.
timeout 60 "$build/bin/vostra-demo" >/dev/null
# A stored system password (any stored form will do: it is only looked for, not asked).
settings="$VOSTRA_CONFIG_DIR/Halvard Technologies"
mkdir -p "$settings"
printf '\n[Settings]\nPWD=VSscreenshot\n' >>"$settings/Vostra3.ini"
# A window large enough to show every menu, button and panel.
printf '[Vostra]\nSettings\\MainLeft=900\nSettings\\MainTop=900\nSettings\\MainWidth=12000\nSettings\\MainHeight=8400\n' \
  >"$settings/Program Settings.ini"
# The Export Assistant nearly as large as the screen.
printf '[TabuloExportAssistant]\nSettings\\MainLeft=300\nSettings\\MainTop=150\nSettings\\MainWidth=14700\nSettings\\MainHeight=10950\n' \
  >>"$settings/Program Settings.ini"

# A virtual screen on the first free display; Xvfb writes the number it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

QT_QPA_PLATFORM=xcb timeout 120 "$build/bin/Vostra" >"$work/vostra.log" 2>&1 &
vostra_pid=$!

# The main window comes after the splash wait (about 4.3 s); its caption names the database.
shown=""
for _ in $(seq 60); do
  kill -0 "$vostra_pid" 2>/dev/null || break
  if command -v xwininfo >/dev/null; then
    if xwininfo -root -tree 2>/dev/null | grep -q '"Vostra: '; then shown=yes; break; fi
  elif [ "$SECONDS" -ge 8 ]; then
    shown=yes; break
  fi
  sleep 0.5
done
if [ -z "$shown" ]; then
  echo "screenshot: the main window did not appear" >&2
  cat "$work/vostra.log" >&2
  exit 1
fi
sleep 1.5 # let it paint

if [ "$what" != vostra ]; then
  # View > Tabulo (F12) in Vostra; Vostra has written the demo database as the one it uses.
  if command -v xdotool >/dev/null; then
    xdotool search --name '^Vostra: ' windowfocus --sync key F12 2>/dev/null || true
  fi
  vostra_process=$(pgrep -P "$vostra_pid" -x Vostra || echo "$vostra_pid")
  for _ in $(seq 40); do
    tabulo_pid=$(pgrep -P "$vostra_process" -x Tabulo || true)
    [ -n "$tabulo_pid" ] && break
    sleep 0.25
  done
  if [ -n "$tabulo_pid" ]; then
    echo "screenshot: Tabulo started from Vostra's View menu"
  else
    # No way to press the key here: start it as Vostra does, from its folder, without arguments.
    echo "screenshot: Tabulo started as Vostra starts it (no xdotool)"
    QT_QPA_PLATFORM=xcb timeout 120 "$build/bin/Tabulo" >"$work/tabulo.log" 2>&1 &
    tabulo_pid=$!
  fi
  shown=""
  for _ in $(seq 40); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tabulo - A tool'; then shown=yes; break; fi
    sleep 0.25
  done
  [ -n "$shown" ] || { echo "screenshot: Tabulo's window did not appear" >&2; exit 1; }
  # The first report chosen, as a user about to run it would have it.
  if command -v xdotool >/dev/null; then
    xdotool search --name '^Tabulo - A tool' windowfocus --sync key Down 2>/dev/null || true
  fi
  sleep 1.5
fi
if [ "$what" = assistant ]; then
  command -v xdotool >/dev/null || { echo "screenshot: xdotool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
  # Tools > Export Assistant...
  xdotool search --name '^Tabulo - A tool' windowfocus --sync key alt+t 2>/dev/null || true
  sleep 0.5
  xdotool key e
  shown=""
  for _ in $(seq 40); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tabulo - Export Assistant"'; then shown=yes; break; fi
    sleep 0.25
  done
  [ -n "$shown" ] || { echo "screenshot: the Export Assistant did not appear" >&2; exit 1; }
  sleep 1
  keys() { xdotool search --name '^Tabulo - Export Assistant$' windowfocus --sync key --delay 150 "$@" 2>/dev/null || true; sleep 0.4; }
  # Reports: the database, "Output Report" opened, its first report.
  keys Down Down Right Down
  # That report's first query (the list takes its first entry as the current one when it gets
  # the focus), then its destination.
  keys Tab Down Up
  keys Tab Down
  # The tables: opened, the first table listed; the tree's first table opened on its fields.
  keys Tab Tab Down Down Right Down Right
  sleep 1
fi
timeout 30 import -display "$DISPLAY" -window root "$out"
echo "screenshot: $out"
