#!/usr/bin/env bash
# What a level spot shows and what Save writes of it, under real X input:
# the brightness dialog accepted and cancelled, a drag that turns a lit
# level spot blue (it stores 0), and Undo and Redo of that drag.
# Usage: spot_states_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

# spot_shows ROW SLOT R,G,B: the spot's face, left of its caption, shows that colour.
spot_shows() { "$PROBE" first $(($(spot_x "$2") - 8)) "$(spot_y "$1")" "$(spot_y "$1")" "$3" >/dev/null; }
brightness_dialog() {
  wait_until 5 bash -c "[ \$(xdotool search --onlyvisible --pid $editor_pid | wc -l) -ge 2 ]" || fail "the brightness dialog did not open"
}
yellow=255,255,0 blue=0,0,255 white=255,255,255

step="a level accepted lights the spot"
click_spot 3 4
brightness_dialog
xdotool key Right Right Right Right Right Tab Return   # level 5, Accept
wait_until 3 only_main_window || fail "the brightness dialog did not close"
wait_until 3 spot_shows 3 4 "$yellow" || fail "output 3, slot 4 is not lit after its level was accepted"

step="a drag over the lit spot turns it blue"
# Pressed on the spot, moved within it, released far below the grid: a drag
# and no click.
xdotool mousemove "$(spot_x 4)" "$(spot_y 3)" mousedown 1
xdotool mousemove_relative 3 0
sleep 1.2
xdotool mousemove "$(spot_x 4)" $((grid_top + 330)) mouseup 1
sleep 0.3
only_main_window || fail "the release below the grid opened a dialog"
wait_until 3 spot_shows 3 4 "$blue" || fail "the drag did not turn the lit level spot blue"

step="Undo brings the level back, Redo the drag's 0"
xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+z
wait_until 3 spot_shows 3 4 "$yellow" || fail "Undo of the drag did not light the spot again"
xdotool key --window "$window" ctrl+y
wait_until 3 spot_shows 3 4 "$white" || fail "Redo of the drag did not show the level of 0 it stored"

step="a cancelled level keeps the spot, an accepted one lights another"
click_spot 4 7
brightness_dialog
xdotool key Right Escape
wait_until 3 only_main_window || fail "Escape did not close the brightness dialog"
wait_until 3 spot_shows 4 7 "$white" || fail "a cancelled level lit output 4, slot 7"
click_spot 4 8
brightness_dialog
xdotool key Right Right Right Tab Return   # level 3
wait_until 3 only_main_window || fail "the brightness dialog did not close"
wait_until 3 spot_shows 4 8 "$yellow" || fail "output 4, slot 8 is not lit after its level was accepted"

step="Save As writes what the spots show"
saved="$work/spots.bin"
save_as "$saved"
expected="$work/expected.bin"
blank_scene "$expected"
put "$expected" $((90 + 3 * 8 - 6 + 2)) 03   # output 4, slot 8 of second 1: level 3
wait_until 5 bash -c "cmp -s '$expected' '$saved'" || expect_bytes "$expected" "$saved" "Save As wrote other bytes"

step="exiting"
exit_editor
echo "spot states test passed"
