#!/usr/bin/env bash
# A selection of seconds in a real X window under real X input: seconds 2 to
# 4 selected with Shift+Page Down and copied, read by another X client as
# tab-separated text, pasted at second 10 and saved; the selection's grey in
# the overview; a Shift+click in the overview and Delete clearing seconds 10
# to 14; scenetool's export of seconds put on the clipboard by another
# client, pasted at second 20; and Select Seconds refusing a first second after
# the last, then taking seconds to copy.
# Usage: selection_test.sh EDITOR SCREEN_PROBE SCENETOOL
EDITOR=$1 PROBE=$2 SCENETOOL=$3
source "$(dirname "$0")/session.sh"

# The strip lies 313 pixels below the top of the grid, one column a pixel; a
# one-minute show gives each second 12.5 columns.
strip_x() { echo $((X + 129 + $1)); }
strip_y=$((grid_top + 313 + 25))
grey=210,210,210
# seconds_bytes FILE SECOND COUNT: the frames of COUNT seconds from SECOND, in hex.
seconds_bytes() { dd if="$1" bs=1 skip=$(((30 * $2 - 1) * 3)) count=$((90 * $3)) status=none | od -An -tx1 -v; }

step="outputs switched on in seconds 2, 3 and 4"
xdotool key --window "$window" Next
sleep 0.3
click_spot 1 1
click_spot 8 30
xdotool key --window "$window" Next
sleep 0.3
click_spot 2 5
click_spot 7 12
xdotool key --window "$window" Next
sleep 0.3
click_spot 6 29
go_to_second 2

step="Shift+Page Down twice selects seconds 2 to 4"
xdotool key shift+Next shift+Next
sleep 0.5
"$PROBE" colours "$(strip_x 31)" $((grid_top + 313 + 8)) 1 40 | grep -qx "$grey" ||
  fail "the overview shows no grey in second 3: $("$PROBE" colours "$(strip_x 31)" $((grid_top + 313 + 8)) 1 40 | tr '\n' ' ')"
"$PROBE" colours "$(strip_x 80)" $((grid_top + 313 + 8)) 1 40 | grep -qx "$grey" &&
  fail "the overview shows grey in second 7, outside the selection"

step="Ctrl+C puts seconds 2 to 4 on the clipboard, read by xclip"
xdotool key ctrl+c
sleep 0.5
copied=$(timeout 5 xclip -selection clipboard -o) || fail "another program could not read the clipboard"
tab=$'\t'
[ "$(sed -n 1p <<<"$copied")" = "second${tab}slot${tab}out1${tab}out2${tab}out3${tab}out4${tab}out5${tab}out6${tab}out7${tab}out8" ] ||
  fail "the clipboard's first line is '$(sed -n 1p <<<"$copied")'"
[ "$(wc -l <<<"$copied")" = 91 ] || fail "the clipboard holds $(wc -l <<<"$copied") lines, not 91"
grep -qx "2${tab}1${tab}1${tab}0${tab}0${tab}0${tab}0${tab}0${tab}0${tab}0" <<<"$copied" &&
  grep -qx "3${tab}12${tab}0${tab}0${tab}0${tab}0${tab}0${tab}0${tab}1${tab}0" <<<"$copied" &&
  grep -qx "4${tab}29${tab}0${tab}0${tab}0${tab}0${tab}0${tab}1${tab}0${tab}0" <<<"$copied" ||
  fail "the clipboard holds other seconds: $copied"

step="Ctrl+V at second 10, then Save: seconds 10 to 12 are seconds 2 to 4"
go_to_second 10
xdotool key ctrl+v
sleep 0.5
saved="$work/show.bin"
save_as "$saved"
[ "$(seconds_bytes "$saved" 10 3)" = "$(seconds_bytes "$saved" 2 3)" ] ||
  fail "seconds 10 to 12 differ from seconds 2 to 4 in the saved file"
[ -n "$(seconds_bytes "$saved" 2 3 | tr -d ' 0\n')" ] || fail "seconds 2 to 4 were saved empty"

step="a Shift+click on second 14 in the overview, then Delete, clears seconds 10 to 14"
go_to_second 10
xdotool mousemove "$(strip_x 169)" "$strip_y" keydown shift click 1 keyup shift
sleep 0.5
xdotool windowfocus --sync "$window"
xdotool key Delete
sleep 0.3
file_menu s
wait_until 5 bash -c "[ -z \"\$(dd if='$saved' bs=1 skip=$(((30 * 10 - 1) * 3)) count=450 status=none | od -An -tx1 -v | tr -d ' 0\n')\" ]" ||
  fail "seconds 10 to 14 were not cleared: $(seconds_bytes "$saved" 10 5 | tr -d '\n' | head -c 300)"

step="scenetool's export of seconds 2 to 4, put on the clipboard by xclip, pastes at second 20"
"$SCENETOOL" export "$saved" --seconds 2-4 | xclip -selection clipboard -i
sleep 0.3
go_to_second 20
xdotool key ctrl+v
sleep 0.5
file_menu s
wait_until 5 bash -c "[ \"\$(dd if='$saved' bs=1 skip=$(((30 * 20 - 1) * 3)) count=270 status=none | od -An -tx1 -v)\" = \"\$(dd if='$saved' bs=1 skip=$(((30 * 2 - 1) * 3)) count=270 status=none | od -An -tx1 -v)\" ]" ||
  fail "seconds 20 to 22 differ from seconds 2 to 4 after pasting scenetool's export"

step="Select Seconds by Ctrl+Shift+G stays open on 12 to 5, then takes 10 to 12, which Ctrl+C copies"
xdotool windowfocus --sync "$window"
xdotool key ctrl+shift+g
wait_for_dialog '^Select Seconds$'
xdotool type --delay 20 12
xdotool key Tab
xdotool type --delay 20 5
xdotool key Return
sleep 0.5
[ "$(visible_windows | wc -l)" = 2 ] || fail "Select Seconds closed on a first second after the last"
# The refusal selects the first box's number, so typing replaces it.
xdotool type --delay 20 10
xdotool key Tab ctrl+a
xdotool type --delay 20 12
xdotool key Return
wait_until 5 only_main_window || fail "Select Seconds did not close on 10 to 12"
xdotool windowfocus --sync "$window"
xdotool key ctrl+c
sleep 0.5
copied=$(timeout 5 xclip -selection clipboard -o) || fail "another program could not read the clipboard"
[ "$(wc -l <<<"$copied")" = 91 ] && [ "$(sed -n 2p <<<"$copied" | cut -f1,2)" = "10${tab}1" ] &&
  [ "$(sed -n 91p <<<"$copied" | cut -f1,2)" = "12${tab}30" ] ||
  fail "Ctrl+C after Select Seconds 10 to 12 copied: $(head -3 <<<"$copied" | tr '\n' ' ')... $(wc -l <<<"$copied") lines"

step="exiting"
exit_editor
echo "selection test passed: seconds selected by keys and in the overview, copied, read by xclip, pasted and saved"
