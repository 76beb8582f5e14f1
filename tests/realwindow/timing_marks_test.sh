#!/usr/bin/env bash
# Timing marks in a real X window under real X input: a label file imported
# through the dialog by typing its path, the ruler's green bar and the
# overview's green tick read from the screen, Ctrl+Right and Ctrl+Left read
# from the second display, a pulse typed into its dialog and saved, and its
# undo saved again.
# Usage: timing_marks_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

green=0,128,0
display() { "$PROBE" fingerprint $((X + 129 + 694)) $((grid_top + 257)) 51 20; }
display_is() { [ "$(display)" = "$1" ]; }
step="the second display of seconds 2, 40 and 1"
go_to_second 2
second_2=$(display)
go_to_second 40
second_40=$(display)
go_to_second 1
second_1=$(display)

step="Ctrl+T imports the labels typed into the dialog"
labels="$work/song.txt"
printf '1.000000\t1.000000\tIntro\n2.5\t2.5\n39.966667\t39.966667\tChorus\n' >"$labels"
xdotool windowfocus --sync "$window"
xdotool key ctrl+t
wait_for_dialog '^Import Timing Marks$'
xdotool key ctrl+a
xdotool type --delay 10 "$labels"
xdotool key Return
wait_until 5 only_main_window || fail "the import dialog did not close, or a message followed it"

step="a green bar under slot 2 of the ruler, none under slot 1"
ruler_bar() { "$PROBE" colours $((X + 129 + 25 * ($1 - 1) + 3)) $((grid_top + 19)) 8 3; }
wait_until 3 bash -c "[ \"\$(\"$PROBE\" colours $((X + 129 + 28)) $((grid_top + 19)) 8 3)\" = $green ]" ||
  fail "the ruler shows no green bar under slot 2: $(ruler_bar 2 | tr '\n' ' ')"
! ruler_bar 1 | grep -qx "$green" || fail "the ruler shows a green bar under slot 1"

step="a green tick where second 40 begins in the overview"
# A one-minute show: 12.5 columns a second, second 40 begins near column 488.
"$PROBE" colours $((X + 129 + 480)) $((grid_top + 313 + 1)) 16 4 | grep -qx "$green" ||
  fail "the overview shows no green tick near second 40"
! "$PROBE" colours $((X + 129 + 100)) $((grid_top + 313 + 1)) 300 4 | grep -qx "$green" ||
  fail "the overview shows a green tick between seconds 9 and 33"

step="Ctrl+Right to seconds 2 and 40, Ctrl+Left back to 2 and 1"
for move in Right:2 Right:40 Right:40 Left:2 Left:1; do
  key=ctrl+${move%:*} expected=${move#*:}
  wanted=second_$expected
  xdotool windowfocus --sync "$window"
  xdotool key "$key"
  wait_until 3 display_is "${!wanted}" || fail "$key did not show second $expected"
done

step="Ctrl+B, outputs 1 and 5 typed, Enter: a chase on the marks, saved"
xdotool windowfocus --sync "$window"
xdotool key ctrl+b
wait_for_dialog '^Pulse at Timing Marks$'
xdotool type --delay 40 "1, 5"
xdotool key Return
wait_until 5 only_main_window || fail "Enter did not close the Pulse dialog"
saved="$work/pulsed.bin"
save_as "$saved"
expected="$work/expected.bin"
blank_scene "$expected"
for frame in 31 32 33 1200 1201 1202; do put "$expected" $((3 * (frame - 1))) 01; done # output 1
for frame in 76 77 78; do put "$expected" $((3 * (frame - 1))) 10; done                # output 5
expect_bytes "$expected" "$saved" "the pulsed scene saved other bytes"

step="Ctrl+Z takes the pulse back"
xdotool windowfocus --sync "$window"
xdotool key ctrl+z
sleep 0.3
undone="$work/undone.bin"
save_as "$undone"
blank_scene "$expected"
expect_bytes "$expected" "$undone" "after Ctrl+Z the scene still holds the pulse"

step="exiting"
exit_editor
echo "timing marks test passed: imported, shown, stepped between, pulsed and undone by real X input"
