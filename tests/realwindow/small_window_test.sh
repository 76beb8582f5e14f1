#!/usr/bin/env bash
# The editor in a real X window made smaller than its grid, under real X
# input: the grid scrolls with the wheel, clicks on a scrolled spot and on
# the ruler label above it act on the slot under the pointer, and Save
# writes them. Then the number boxes'
# refusal of a number typed beyond the range, under a typist's keys.
# Usage: small_window_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

sky_blue=166,202,240
# colour_at X Y: the colour of one pixel of the screen.
colour_at() { "$PROBE" colours "$1" "$2" 1 1; }
colour_is() { [ "$(colour_at "$1" "$2")" = "$3" ]; }

step="at its own size the scroll box shows no scroll bar"
# Right and bottom edges of the scroll box, inside its one-pixel bevel.
[ "$("$PROBE" colours $((X + 884)) $((grid_top + 40)) 3 300)" = "$sky_blue" ] ||
  fail "the right edge of the grid's panel is not all sky blue: a scroll bar?"
[ "$("$PROBE" colours $((X + 129 + 2)) $((Y + HEIGHT - 19 - 4)) 750 2)" = "$sky_blue" ] ||
  fail "the bottom edge of the grid's panel is not all sky blue: a scroll bar?"

step="a window of 500 x 250 hides the last slots and the last row"
xdotool windowsize "$window" 500 250
resized() { eval "$(xdotool getwindowgeometry --shell "$window")"; [ "$WIDTH" = 500 ] && [ "$HEIGHT" = 250 ]; }
wait_until 5 resized || fail "the window did not take the size 500 x 250: ${WIDTH}x${HEIGHT}"
sleep 0.5
! "$PROBE" where $((X + 129)) "$Y" 371 250 0,0,255 >/dev/null || fail "something blue shows before any spot is on"

step="the wheel scrolls the grid to the right"
before=$("$PROBE" fingerprint $((X + 129)) "$grid_top" 300 150)
xdotool mousemove $((X + 300)) "$(spot_y 3)"
xdotool click --repeat 40 --delay 20 7
sleep 0.5
[ "$("$PROBE" fingerprint $((X + 129)) "$grid_top" 300 150)" != "$before" ] || fail "the wheel did not scroll the grid"

step="a click on the scrolled grid switches the spot under the pointer"
# Output 1 of a slot near the end of the second; switched on, it is found
# again by its blue, and the ruler label above it marks the same slot.
xdotool mousemove $((X + 450)) "$(spot_y 1)" click 1
sleep 0.6
spot=$("$PROBE" where $((X + 129)) "$grid_top" 371 $((Y + 250 - 19 - grid_top)) 0,0,255) ||
  fail "the click switched no spot on"
read -r on_x on_y <<<"$spot"
((on_x - (X + 450) >= -12 && on_x - (X + 450) <= 12 && on_y - $(spot_y 1) >= -1 && on_y - $(spot_y 1) <= 1)) ||
  fail "the spot switched on is centred at $spot, not under the pointer at $((X + 450)) $(spot_y 1)"
xdotool mousemove $((on_x - 3)) $((grid_top + 10)) click 1
sleep 0.5

step="the wheel scrolls the grid down"
before=$("$PROBE" fingerprint $((X + 129)) "$grid_top" 300 150)
xdotool click --repeat 40 --delay 20 5
sleep 0.5
[ "$("$PROBE" fingerprint $((X + 129)) "$grid_top" 300 150)" != "$before" ] || fail "the wheel did not scroll the grid down"

step="saving the scrolled edits"
saved="$work/scrolled.bin"
save_as "$saved"
# One frame holds it all: output 1 on (0x01) and the end of the scene (0x0c).
non_zero=$(od -An -v -tx1 "$saved" | tr -s ' ' '\n' | grep -v '^$' | grep -vx 00 | tr '\n' ' ')
[ "$non_zero" = "0d " ] || fail "the saved scene holds the non-zero bytes '$non_zero', not one 0d"

step="Go to Second: 1456 and Enter leave the dialog open; Escape keeps the second"
xdotool windowsize "$window" 889 423
wait_until 5 bash -c "xdotool getwindowgeometry --shell $window | grep -qx WIDTH=889" || fail "the window did not grow back"
display_before=$("$PROBE" fingerprint $((X + 129 + 694)) $((grid_top + 257)) 51 20)
xdotool windowfocus --sync "$window"
xdotool key ctrl+g
wait_for_dialog '^Go to Second$'
xdotool type --delay 40 "1456"
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name '^Go to Second$' >/dev/null || fail "Enter on 1456, beyond 1 to 1455, closed the dialog"
xdotool key Escape
wait_until 5 only_main_window || fail "Escape did not close the dialog"
sleep 0.3
[ "$("$PROBE" fingerprint $((X + 129 + 694)) $((grid_top + 257)) 51 20)" = "$display_before" ] ||
  fail "the second display changed: a number cut from 1456 was taken"

step="exiting"
exit_editor
echo "small window test passed: the grid scrolled, a scrolled click saved, 1456 refused"
