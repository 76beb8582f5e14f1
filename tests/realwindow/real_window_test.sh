#!/usr/bin/env bash
# Starts the real editor in a real X window (run under xvfb-run), edits a
# scene with real X mouse and keyboard input, saves it through the save
# dialog by typing a path, and checks the saved file byte for byte.
# Usage: real_window_test.sh EDITOR SCREEN_PROBE
set -euo pipefail
editor=$1
probe=$2

work=$(mktemp -d)
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "command failed at line $LINENO"' ERR
fail() {
  echo "FAIL: $*" >&2
  tail -40 "$work/editor.log" >&2 || true
  exit 1
}

export QT_QPA_PLATFORM=xcb HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$editor" 2>"$work/editor.log" &
editor_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvra Scene Editor v0\.3a$' | head -1)
[ -n "$window" ] || fail "the editor's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 889 ] && [ "$HEIGHT" = 423 ] || fail "window is ${WIDTH}x${HEIGHT}, not 889x423"
xdotool windowfocus --sync "$window"
sleep 0.5

# The grid sits right of the 129-pixel output labels, below the menu bar: find
# the first sky-blue pixel of its background, beside the ruler.
first_blue=$("$probe" $((X + 129 + 755)) "$Y" $((Y + 100)) 166,202,240) || fail "grid background not found"
grid_top=$((first_blue - 1))
spot_x() { echo $((X + 129 + 1 + 25 * ($1 - 1) + 12)); }
spot_y() { echo $((grid_top + 25 + 29 * ($1 - 1) + 1 + 12)); }
click_spot() { xdotool mousemove "$(spot_x "$2")" "$(spot_y "$1")" click 1; sleep 0.6; }

click_spot 1 1                      # second 1, slot 1, output 1: frame 30
click_spot 5 3                      # output 5, slot 3: frame 32
xdotool mousemove "$(spot_x 2)" "$(spot_y 6)" click --repeat 2 --delay 60 1 # a double click: one toggle, frame 31
sleep 0.6
# Press on output 8, slot 10, drag along the row and let go outside: only
# the pressed spot switches on (frame 39).
xdotool mousemove "$(spot_x 10)" "$(spot_y 8)" mousedown 1
xdotool mousemove_relative 3 0 mousemove_relative 30 0 mousemove_relative 60 0
sleep 1.5
xdotool mousemove "$(spot_x 16)" $((grid_top + 330)) mouseup 1
sleep 1.5

xdotool key --window "$window" alt+n   # second 2
sleep 0.5
click_spot 2 30                     # output 2, slot 30 of second 2: frame 89
# Ruler label 05 of second 2 marks frame 64 as the end of the scene.
xdotool mousemove $((X + 129 + 12 + 25 * 4 - 3)) $((grid_top + 10)) click 1
sleep 0.5

# File, Save: no file yet, so the save dialog asks for a name.
saved="$work/typed scene.bin"
xdotool key --window "$window" alt+f
sleep 0.5
xdotool key s
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name 'Save' | head -1)
[ -n "$dialog" ] || fail "the save dialog did not appear"
sleep 1
xdotool key ctrl+a
xdotool type --delay 20 "$saved"
xdotool key Return
for _ in $(seq 50); do [ -f "$saved" ] && break; sleep 0.1; done
[ -f "$saved" ] || fail "nothing was saved"

expected="$work/expected.bin"
head -c 131072 /dev/zero >"$expected"
put() { printf "\\x$2" | dd of="$expected" bs=1 seek="$1" conv=notrunc status=none; }
put 87 01   # frame 30, output 1
put 90 20   # frame 31, output 6
put 93 10   # frame 32, output 5
put 114 80  # frame 39, output 8
put 189 0c  # frame 64, end of scene
put 264 02  # frame 89, output 2
cmp "$expected" "$saved" || { cmp -l "$expected" "$saved" | head >&2; fail "saved bytes differ"; }

# File, Exit ends the program. The closed dialog took the focus with it.
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key --window "$window" alt+f
sleep 0.5
xdotool key e
for _ in $(seq 50); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$editor_pid" 2>/dev/null; then fail "Exit did not end the editor"; fi
wait "$editor_pid" || fail "the editor exited with an error"
editor_pid=
echo "real window test passed: 6 edits by X input saved and read back byte for byte"
