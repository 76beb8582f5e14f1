#!/usr/bin/env bash
# Starts the real editor in a real X window (run under xvfb-run), edits a
# scene with real X mouse and keyboard input, saves it through the save
# dialog by typing a path, and checks the saved file byte for byte; then
# undoes a New and a Load with Ctrl+Z and checks where Save writes; then
# copies and pastes a second through the clipboard that other programs share.
# Usage: real_window_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

step="editing"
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
xdotool mousemove $(($(ruler_x 5) - 3)) $((grid_top + 10)) click 1
sleep 0.5

step="saving through the save dialog"
saved="$work/typed scene.bin"
file_menu s                         # no file yet, so the save dialog asks for a name
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name 'Save' | head -1) || true
[ -n "$dialog" ] || fail "the save dialog did not appear"
sleep 1
xdotool key ctrl+a
xdotool type --delay 20 "$saved"
xdotool key Return
wait_until 5 test -f "$saved" || fail "nothing was saved"

expected="$work/expected.bin"
blank_scene "$expected"
put "$expected" 87 01   # frame 30, output 1
put "$expected" 90 20   # frame 31, output 6
put "$expected" 93 10   # frame 32, output 5
put "$expected" 114 80  # frame 39, output 8
put "$expected" 189 0c  # frame 64, end of scene
put "$expected" 264 02  # frame 89, output 2
expect_bytes "$expected" "$saved" "saved bytes differ"

step="New, then Ctrl+Z brings the scene back"
file_menu n
sleep 0.5
xdotool key --window "$window" ctrl+z
sleep 0.5
click_spot 7 7                      # output 7, slot 7 of second 1: frame 36
put "$expected" 105 40
file_menu s                         # back to the saved file's name: no dialog
wait_until 5 bash -c "cmp -s '$expected' '$saved'" || expect_bytes "$expected" "$saved" "Save after undoing New wrote other bytes"

step="Load B over A, undo, Save: A holds the scene, B is untouched"
other="$work/other scene.bin"
blank_scene "$other"
put "$other" 87 80
cp "$other" "$work/other-before.bin"
file_menu l
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name 'Load|Open' | head -1) || true
[ -n "$dialog" ] || fail "the load dialog did not appear"
sleep 1
xdotool key ctrl+a
xdotool type --delay 20 "$other"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$window"   # a desktop gives the focus back when a dialog closes
xdotool key --window "$window" ctrl+z
sleep 0.5
click_spot 8 8                      # output 8, slot 8: frame 37
put "$expected" 108 80
file_menu s
wait_until 5 bash -c "cmp -s '$expected' '$saved'" || expect_bytes "$expected" "$saved" "Save after undoing Load wrote other bytes"
expect_bytes "$work/other-before.bin" "$other" "the loaded file was changed"

step="Ctrl+C, Next, Ctrl+V, Save: second 1's pattern in second 2, its mark kept"
# Second 1 holds outputs 1, 6, 5, 7, 8 and 8 in slots 1, 2, 3, 7, 8 and 10.
xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+c
sleep 0.5
copied=$(timeout 5 xclip -selection clipboard -o) || fail "another program could not read the clipboard"
[ "$(sed -n 1p <<<"$copied")" = "$(printf 'slot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8')" ] ||
  fail "the clipboard's first line is '$(sed -n 1p <<<"$copied")'"
[ "$(sed -n 2p <<<"$copied")" = "$(printf '1\t1\t0\t0\t0\t0\t0\t0\t0')" ] &&
  [ "$(sed -n 11p <<<"$copied")" = "$(printf '10\t0\t0\t0\t0\t0\t0\t0\t1')" ] &&
  [ "$(wc -l <<<"$copied")" = 31 ] || fail "the clipboard holds another second: $copied"
xdotool key --window "$window" alt+n
sleep 0.5
xdotool key --window "$window" ctrl+v
sleep 0.5
file_menu s
put "$expected" 177 01   # frame 60, second 2 slot 1, output 1
put "$expected" 180 20   # frame 61, output 6
put "$expected" 183 10   # frame 62, output 5
put "$expected" 195 40   # frame 66, output 7
put "$expected" 198 80   # frame 67, output 8
put "$expected" 204 80   # frame 69, output 8
put "$expected" 264 00   # frame 89: output 2 of slot 30 gave way to the pasted slot
wait_until 5 bash -c "cmp -s '$expected' '$saved'" || expect_bytes "$expected" "$saved" "Save after the paste wrote other bytes"

step="text from a spreadsheet on the clipboard pastes into second 3"
{
  printf 'slot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8\r\n'
  for slot in $(seq 1 30); do
    if [ "$slot" = 4 ]; then printf '4\t0\t1\t0\t90\t0\t0\t0\t0\r\n'; else printf '%d\t0\t0\t0\t0\t0\t0\t0\t0\r\n' "$slot"; fi
  done
} | xclip -selection clipboard -i
# xclip serves the text from the background until another program takes the clipboard.
wait_until 5 bash -c "xclip -selection clipboard -o | grep -q '^4'" || fail "xclip did not take the clipboard"
xdotool windowfocus --sync "$window"
xdotool key --window "$window" alt+n
sleep 0.5
xdotool key --window "$window" ctrl+v
sleep 0.5
file_menu s
put "$expected" 276 02   # frame 93, second 3 slot 4: output 2
put "$expected" 278 5a   # and output 4 at level 90
wait_until 5 bash -c "cmp -s '$expected' '$saved'" || expect_bytes "$expected" "$saved" "Save after pasting a spreadsheet's text wrote other bytes"

step="Paste Repeatedly: numbers below and beyond the range keep the dialog open, then seconds 3 to 5"
xdotool windowfocus --sync "$window"
# Real key events, as a keyboard gives them: xdotool's events sent to the
# window itself, Shift among them, left the next dialog deaf to typing
# after a file dialog had been used.
xdotool key ctrl+shift+v
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Paste Repeatedly$' | head -1) || true
[ -n "$dialog" ] || fail "the Paste Repeatedly dialog did not appear"
xdotool windowfocus --sync "$dialog"   # a desktop gives a new dialog the focus
sleep 0.5
xdotool type --delay 40 "2"
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name '^Paste Repeatedly$' >/dev/null || fail "Enter on 2, below the range 4 to 1455, closed the dialog"
# Typed fast, as a typist does, a number beyond the range is refused too,
# not cut to 150.
xdotool key ctrl+a
xdotool type --delay 0 "1500"
xdotool key Return
sleep 0.5
xdotool search --onlyvisible --name '^Paste Repeatedly$' >/dev/null || fail "Enter on 1500, beyond the range 4 to 1455, closed the dialog"
xdotool key ctrl+a
xdotool type --delay 40 "5"
xdotool key Return
wait_until 5 bash -c "! xdotool search --onlyvisible --name '^Paste Repeatedly$' >/dev/null" || fail "the dialog stayed open on 5"
put "$expected" 366 02   # frame 123, second 4 slot 4: output 2
put "$expected" 368 5a   # and output 4 at level 90
put "$expected" 456 02   # frame 153, second 5 slot 4
put "$expected" 458 5a

step="Fade: Ctrl+F and Enter fade output 3 over seconds 3 to 5, selected by Paste Repeatedly, from 0 to 127"
xdotool windowfocus --sync "$window"
xdotool key ctrl+f
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Fade$' | head -1) || true
[ -n "$dialog" ] || fail "the Fade dialog did not appear"
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key Return
wait_until 5 bash -c "! xdotool search --onlyvisible --name '^Fade$' >/dev/null" || fail "Enter left the Fade dialog open"
for along in $(seq 0 89); do
  # Second 3 slot 1 is frame 90; the level on the line, halves up.
  put "$expected" $(((89 + along) * 3 + 1)) "$(printf %02x $(((2 * 127 * along + 89) / 178)))"
done
file_menu s
wait_until 5 bash -c "cmp -s '$expected' '$saved'" || expect_bytes "$expected" "$saved" "Save after Paste Repeatedly and Fade wrote other bytes"

step="exiting"
exit_editor
echo "real window test passed: edits by X input and the clipboard saved and read back byte for byte"
