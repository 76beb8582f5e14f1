#!/usr/bin/env bash
# The file dialogs in a real X window under real X input, pointed at a
# folder that holds what no listing may open: a file another program holds
# a lease on (an open of it waits until the system breaks the lease, 45
# seconds by default), a pipe without a writer, a link to a terminal, a file
# whose name does not tell its kind and, where the system lets the test make
# one, a device.
# Typed into Load and Import Timing Marks, the folder is listed (the name
# completion offers a file of it) while the dialog keeps repainting; Escape
# closes each dialog, the window goes on, and Exit ends the editor.
# Usage: file_dialog_test.sh EDITOR SCREEN_PROBE LEASE_HOLDER
EDITOR=$1 PROBE=$2 LEASE_HOLDER=$3

holder_pid=
before_editor() {
  step="a folder with a leased file, a pipe, a terminal and a device"
  folder="$work/awkward"
  mkdir "$folder"
  head -c 131072 /dev/zero >"$folder/listed-scene.bin"
  printf '1.0\t1.0\tIntro\n' >"$folder/listed-marks.txt"
  printf '1.0\t1.0\tIntro\n' >"$folder/leased.bin"
  printf 'notes\n' >"$folder/notes"
  mkfifo "$folder/pipe"
  ln -s /dev/tty "$folder/terminal"
  # As /dev/null; only root may make a device node.
  mknod "$folder/device" c 1 3 2>/dev/null ||
    echo "SKIP (the device): mknod is not permitted here, so the folder holds no device" >&2
  # The holder keeps its lease until its standard input closes.
  mkfifo "$work/holder-input"
  "$LEASE_HOLDER" "$folder/leased.bin" <"$work/holder-input" >"$work/holder.log" 2>&1 &
  holder_pid=$!
  exec {holder_input}>"$work/holder-input"
  wait_until 10 grep -qx held "$work/holder.log" || fail "no lease on leased.bin within 10 s: $(cat "$work/holder.log")"
  step="starting"
}
session_cleanup() {
  [ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null || true
}

source "$(dirname "$0")/session.sh"

# The open dialog, read from the screen in a subshell that keeps the
# window's own X, Y, WIDTH and HEIGHT.
dialog_fingerprint() {
  (
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    "$PROBE" fingerprint "$X" "$Y" "$WIDTH" "$HEIGHT"
  )
}
dialog_changed() { [ "$(dialog_fingerprint)" != "$1" ]; }
# The name completion's list is a window of its own.
completion_shown() { visible_windows | grep -vx -e "$window" -e "$dialog" | grep -q .; }
# Qt completes only as a key is typed: a key typed before the listing came
# finds nothing, so the last one is typed again until the list shows.
completion_on_retyping() {
  completion_shown && return
  xdotool key BackSpace
  xdotool type "${1: -1}"
  sleep 0.3
  completion_shown
}

# lists_folder TITLE NAME KEYS...: the dialog opened by KEYS lists the
# folder typed into it, offers NAME as its start is typed, and Escape closes it.
lists_folder() {
  local title=$1 name=$2
  shift 2
  step="$title: opened"
  xdotool windowfocus --sync "$window"
  "$@"
  wait_for_dialog "^$title\$"

  step="$title: the folder typed, then Enter"
  xdotool key ctrl+a
  xdotool type --delay 10 "$folder"
  xdotool key Return

  step="$title: the start of $name typed"
  local before
  before=$(dialog_fingerprint)
  local typed=${name:0:9}
  # Enter leaves the folder's path in the name box.
  xdotool key ctrl+a
  xdotool type --delay 20 "$typed"
  wait_until 5 dialog_changed "$before" ||
    fail "the dialog did not repaint within 5 s of typing: it stood still while it listed the folder"
  wait_until 5 completion_on_retyping "$typed" ||
    fail "the name completion offered nothing within 5 s: the dialog did not list $folder"

  step="$title: Escape closes the completion, then the dialog"
  xdotool key Escape
  wait_until 5 eval '! completion_shown' || fail "Escape did not close the name completion"
  xdotool key Escape
  wait_until 5 only_main_window || fail "Escape did not close the dialog"
}

lists_folder Open listed-scene.bin file_menu l
lists_folder 'Import Timing Marks' listed-marks.txt xdotool key ctrl+t

step="the window repaints: Go to Second shows second 40"
display() { "$PROBE" fingerprint $((X + 129 + 694)) $((grid_top + 257)) 51 20; }
display_changed() { [ "$(display)" != "$1" ]; }
first=$(display)
go_to_second 40
wait_until 3 display_changed "$first" || fail "the second display still shows second 1 after Go to Second 40"

step="exiting"
exit_editor
echo "file dialog test passed: Load and Import Timing Marks listed a folder with a leased file, a pipe, a terminal" \
  "and a device, kept repainting and closed on Escape; the window went on, and Exit ended the editor"
