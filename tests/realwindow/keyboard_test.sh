#!/usr/bin/env bash
# The grid and the ruler from the keyboard alone in a real X window under
# real X keys: F6 into the grid, the arrows, Space and Shift+arrows switch
# spots, Enter asks for a level, F6 on to the ruler and Space marks the end
# of the scene; the focus ring is read from the screen, and the saved bytes
# are what the keys made.
# Usage: keyboard_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

expected="$work/expected.bin"
blank_scene "$expected"
# frame_byte SECOND SLOT: the offset of a frame's first byte.
frame_byte() { echo $(((30 * $1 + $2 - 2) * 3)); }

step="F6 into the grid: a black and white ring inside spot 1 of output 1"
xdotool windowfocus --sync "$window"
xdotool key F6
sleep 0.4
# The spot's left edge lies 12 pixels left of its centre: the bevel, then the ring.
ring=$("$PROBE" colours $(($(spot_x 1) - 11)) "$(spot_y 1)" 1 1)
inside=$("$PROBE" colours $(($(spot_x 1) - 10)) "$(spot_y 1)" 1 1)
[ "$ring" = 0,0,0 ] && [ "$inside" = 255,255,255 ] ||
  fail "no focus ring inside the first spot: $ring then $inside"

step="Space, Right, Shift+Right twice, Down and Space"
xdotool key space Right shift+Right shift+Right Down space
sleep 0.4
put "$expected" "$(frame_byte 1 1)" 01   # output 1, slot 1
set_on() { put "$expected" "$(frame_byte 1 "$1")" "$2"; }
set_on 2 00
set_on 3 01
set_on 4 03   # slot 4: output 1 by Shift+Right, output 2 by Space after Down

step="Down to output 3, Enter asks for a level, Down thrice, Tab to Accept and Enter take it"
xdotool key Down Return
wait_until 5 bash -c "[ \$(xdotool search --onlyvisible --pid $editor_pid | wc -l) -ge 2 ]" ||
  fail "Enter on a level spot did not open the brightness dialog"
sleep 0.5
xdotool key Down Down Down Tab Return
wait_until 5 only_main_window || fail "the brightness dialog did not close"
xdotool windowfocus --sync "$window"

step="F6 to the ruler, Right to slot 3, Space marks the end of the scene"
xdotool key F6 Right Right space
sleep 0.4

step="Save As writes what the keys made"
saved="$work/keys.bin"
save_as "$saved"
level=$(od -An -tu1 -j $(($(frame_byte 1 4) + 1)) -N1 "$saved" | tr -d ' ')
[ "$level" -gt 0 ] || fail "output 3 of slot 4 has no level"
put "$expected" $(($(frame_byte 1 4) + 1)) "$(printf %02x "$level")"
mark=$(od -An -tx1 -j "$(frame_byte 1 3)" -N1 "$saved" | tr -d ' ')
put "$expected" "$(frame_byte 1 3)" "$mark"
[ $((0x$mark & 0x0c)) -ne 0 ] || fail "slot 3 holds no end-of-scene mark"
expect_bytes "$expected" "$saved" "the saved scene is not what the keys made"

step="exiting"
exit_editor
echo "keyboard test passed: spots switched, a level set and the end marked by real keys, and saved"
