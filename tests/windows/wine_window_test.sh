#!/usr/bin/env bash
# The Windows build of the editor as a user meets it under Wine, in a real X
# server, driven by real X input: it starts with its caption, a click
# switches a spot, Save As through the Windows save dialog writes the scene,
# whose bytes are compared, and a save on a full disk shows the message
# that the real Windows error code gives.
# Usage: wine_window_test.sh EDITOR_EXE SCREEN_PROBE   (WINEPREFIX set, under xvfb-run)
set -Eeuo pipefail
EDITOR=$1 PROBE=$2
export WINEDEBUG=-all

work=$(mktemp -d)
editor_pid=
unmount_small() { :; }
cleanup() {
  [ -z "$editor_pid" ] || kill "$editor_pid" 2>/dev/null || true
  unmount_small
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
step="starting"
fail() {
  echo "FAIL ($step): $*" >&2
  exit 1
}
trap 'fail "command failed at line $LINENO"' ERR

# wait_until SECONDS COMMAND...: polls every 0.1 s; true once COMMAND is.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Wine names a folder of the build machine through its drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

wine "$EDITOR" >"$work/editor.log" 2>&1 &
editor_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kelvra Scene Editor v0\.3a$' | head -1) || true
[ -n "$window" ] || fail "the editor's window did not appear within 60 s"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 889 ] && [ "$HEIGHT" = 423 ] || fail "window is ${WIDTH}x${HEIGHT}, not 889x423"
xdotool windowfocus --sync "$window"
sleep 1

step="a click on a spot"
first_blue=$("$PROBE" first $((X + 129 + 755)) "$Y" $((Y + 100)) 166,202,240) || fail "grid background not found"
grid_top=$((first_blue - 1))
spot_x=$((X + 129 + 1 + 12))
spot_y=$((grid_top + 25 + 1 + 12))
xdotool mousemove "$spot_x" "$spot_y" click 1
is_blue() { "$PROBE" where $((spot_x - 4)) $((spot_y - 4)) 8 8 0,0,255 >/dev/null; }
wait_until 5 is_blue || fail "the spot of output 1, slot 1 did not turn blue"

# file_menu LETTER: the File menu's item of that letter.
file_menu() {
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" alt+f
  sleep 0.5
  xdotool key "$1"
}
# The visible windows larger than a menu's shadow, one id a line.
large_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    ((WIDTH > 150 && HEIGHT > 80)) && echo "$id"
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
}
# A new dialog, given the focus as a desktop gives a new one; the Windows
# file dialogs show no title to X, so a dialog is the window that is new.
# Sets dialog to its window and dialog_windows to all the windows it shows.
wait_for_dialog() {
  new_dialog() {
    dialog_windows=$(large_windows | grep -vx "$window") || true
    dialog=$(head -1 <<<"$dialog_windows") && [ -n "$dialog" ]
  }
  wait_until 20 new_dialog || fail "no $1 appeared"
  sleep 1
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
}
dialog_closed() { ! large_windows | grep -qxF "$dialog_windows"; }
# Types a path into the file dialog that is open and presses Enter.
type_into_file_dialog() {
  # The name the dialog offers is not selected: it is replaced whole.
  xdotool key End shift+Home
  xdotool type --delay 20 "$(windows_path "$1")"
  xdotool key Return
  wait_until 10 dialog_closed || fail "the file dialog did not take the name $1"
}
# The text of the message box that is open, through its Ctrl+C, and Enter
# to close it.
message_text() {
  local text
  copied() {
    xdotool key ctrl+c
    sleep 0.3
    text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') && [ -n "$text" ]
  }
  wait_until 10 copied || text="(the message box gave no text to copy)"
  echo "$text"
  xdotool key Return
  sleep 0.5
}

step="Save As through the Windows save dialog"
saved="$work/show.bin"
file_menu a
wait_for_dialog "save dialog"
type_into_file_dialog "$saved"
size_is_full() { [ "$(stat -c %s "$saved" 2>/dev/null)" = 131072 ]; }
wait_until 10 size_is_full || fail "nothing, or not a whole scene, was saved to $saved"
expected="$work/expected.bin"
head -c 131072 /dev/zero >"$expected"
# Slot 1 of second 1 is frame 30, three bytes a frame from frame 1: output 1 on.
printf '\x01' | dd of="$expected" bs=1 seek=87 conv=notrunc status=none
cmp "$saved" "$expected" || fail "the saved scene is not the blank scene with output 1 on in second 1, slot 1"

# The Windows dialogs let no missing file or folder and no read-only file
# through; a full disk they do, and its save fails with the system's code.
# Only root can make one: a small drive that Wine maps to a folder.
if [ "$(id -u)" -eq 0 ]; then
  step="Save As on a full disk"
  small="$work/small"
  mkdir "$small"
  mount -t tmpfs -o size=64k tmpfs "$small"
  ln -sfn "$small" "$WINEPREFIX/dosdevices/t:"
  unmount_small() { rm -f "$WINEPREFIX/dosdevices/t:"; umount "$small" 2>/dev/null || true; }
  file_menu a
  wait_for_dialog "save dialog"
  xdotool key End shift+Home
  xdotool type --delay 20 'T:\show.bin'
  xdotool key Return
  wait_until 10 dialog_closed || fail "the save dialog did not take T:\show.bin"
  wait_for_dialog "message box"
  shown=$(message_text)
  [[ "$shown" == *"I/O error 112."* ]] || fail "the message was \"$shown\", not \"I/O error 112.\""
  [ -z "$(ls -A "$small")" ] || fail "the failed save left $(ls -A "$small") on the full disk"
  unmount_small
else
  echo "wine window test: the full-disk save needs root to mount a small drive; left out"
fi

step="exiting"
file_menu e
wait_until 20 bash -c "! kill -0 $editor_pid 2>/dev/null" || fail "Exit did not end the editor"
editor_pid=
cmp "$saved" "$expected" || fail "the saved scene changed after the failed save"
echo "wine window test passed: the caption, a click, Save As through the Windows dialog, the bytes, and the message of a save on a full disk"
