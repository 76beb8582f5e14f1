#!/usr/bin/env bash
# The overview under the grid in a real X window, under real X input: a
# click at a known column goes to the second under it, and a drag across the
# strip ends on the second under the release. The second display must show
# what it shows when Go to Second went to that second.
# Usage: overview_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

# The strip lies 313 pixels below the top of the grid, one column a pixel.
strip_x() { echo $((X + 129 + $1)); }
strip_y=$((grid_top + 313 + 25))
display() { "$PROBE" fingerprint $((X + 129 + 694)) $((grid_top + 257)) 51 20; }
display_is() { [ "$(display)" = "$1" ]; }

step="a show of 240 seconds: output 1 on in second 200"
go_to_second 200
click_spot 1 1
# Second 200, slot 1 falls in column 199 x 750 / 240 = 621.9, rounded down.
go_to_second 1
"$PROBE" colours "$(strip_x 621)" $((grid_top + 313)) 1 40 | grep -qx "0,0,255" ||
  fail "the strip shows no blue where second 200 is"

step="the second display of seconds 121 and 193"
go_to_second 121
second_121=$(display)
go_to_second 193
second_193=$(display)
go_to_second 1
second_1=$(display)
[ "$second_1" != "$second_121" ] && [ "$second_1" != "$second_193" ] || fail "the second display did not change"

step="a click at column 375 goes to second 121"
xdotool mousemove "$(strip_x 375)" "$strip_y" click 1
wait_until 3 display_is "$second_121" || fail "the second display does not show second 121"

step="a drag ends on the second under the release, column 600: second 193"
xdotool mousemove "$(strip_x 100)" "$strip_y" mousedown 1
for column in 200 350 500 700 740 650; do
  xdotool mousemove "$(strip_x "$column")" "$strip_y"
  sleep 0.1
done
xdotool mousemove "$(strip_x 600)" "$strip_y" mouseup 1
wait_until 3 display_is "$second_193" || fail "the second display does not show second 193"

step="exiting"
exit_editor
echo "overview test passed: a click and a drag on the strip went to seconds 121 and 193"
