#!/usr/bin/env bash
# The editor in a real X window under the input a user's hands give it:
# file dialogs typed into and clicked, new names saved one after another,
# the right button pressed off a spot or while the left one is held, quick
# clicks and double clicks on neighbouring spots, accelerator keys with
# Shift and held down, the brightness slider's arrows. Checks what the saved
# files hold, what stays on screen, and that nothing but scene files is
# written.
# Usage: real_input_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

shows="$work/shows"
mkdir -p "$shows"
scene="$shows/scene.bin"
blank_scene "$scene"
put "$scene" 87 01                  # frame 30, output 1
expected="$work/expected.bin"
cp "$scene" "$expected"

# file_dialog TITLE: waits for the dialog, then lets it list its folder.
file_dialog() {
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -1) || true
  [ -n "$dialog" ] || fail "the $1 dialog did not appear"
  sleep 0.8
}
dialog_closed() { ! visible_windows | grep -qx "$dialog"; }
# click_dialog_button open|cancel: the two buttons stand one above the other
# at the file dialog's right edge; a click while the completion list is open
# first closes the list, so it is given up to three times.
click_dialog_button() {
  eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/DIALOG_/')"
  local from_bottom=22
  [ "$1" = open ] && from_bottom=53
  for _ in 1 2 3; do
    dialog_closed && return 0
    xdotool mousemove $((DIALOG_X + DIALOG_WIDTH - 52)) $((DIALOG_Y + DIALOG_HEIGHT - from_bottom)) click 1
    sleep 0.4
  done
  dialog_closed
}
# set_bits FILE OFFSET MASK: ors MASK (hex) into the byte at OFFSET.
set_bits() {
  local value
  value=$(od -An -tx1 -j "$2" -N1 "$1" | tr -d ' ')
  put "$1" "$2" "$(printf '%02x' $((0x$value | 0x$3)))"
}
# The offset of the output bits of a slot of second 1.
slot_offset() { echo $((90 + 3 * $1 - 6)); }
# spot_is ROW SLOT R,G,B: the spot's centre shows that colour on screen.
spot_is() { "$PROBE" first "$(spot_x "$2")" "$(spot_y "$1")" "$(spot_y "$1")" "$3" >/dev/null; }
# Nothing of a closed dialog may stay on screen, and the next click must act.
expect_nothing_left() {
  wait_until 3 only_main_window || fail "left on screen after the dialog closed: $(visible_windows | grep -vx "$window" | xargs -r -n1 xdotool getwindowgeometry | tr '\n' ' ')"
}

step="ruler labels on white"
for slot in 1 5 30; do
  colours=$("$PROBE" colours $(($(ruler_x "$slot") - 6)) $((grid_top + 5)) 12 1)
  [ "$colours" = "255,255,255" ] || fail "ruler label $slot's box is not the ruler's white: $(echo $colours)"
done

step="Load, typed slowly, accepted by a click on Open"
file_menu l
file_dialog "Load|Open"
xdotool key ctrl+a
xdotool type --delay 120 "$scene"
sleep 0.5
click_dialog_button open || fail "a click on Open did not close the dialog"
expect_nothing_left
xdotool mousemove "$(spot_x 9)" "$(spot_y 6)" click 1
wait_until 2 spot_is 6 9 0,0,255 || fail "the first click after the dialog did not switch its spot on"
wait_until 2 spot_is 1 1 0,0,255 || fail "the loaded scene does not show output 1 on in slot 1"

step="Load, typed fast, Enter"
file_menu l
file_dialog "Load|Open"
xdotool key ctrl+a
xdotool type --delay 0 "$scene"
xdotool key Return
wait_until 5 dialog_closed || fail "the dialog did not close"
expect_nothing_left
click_spot 2 1                      # output 2, frame 30 beside the loaded output 1
put "$expected" 87 03

step="Load, typed slowly, cancelled by Escape"
file_menu l
file_dialog "Load|Open"
xdotool key ctrl+a
xdotool type --delay 120 "$shows/sc"
sleep 0.5
for _ in 1 2 3; do
  dialog_closed && break
  xdotool key Escape
  sleep 0.4
done
dialog_closed || fail "Escape did not close the dialog"
expect_nothing_left
click_spot 5 2                      # output 5, frame 31
put "$expected" 90 10

step="Save As over an existing file, typed"
file_menu a
file_dialog "Save"
xdotool key ctrl+a
xdotool type --delay 30 "$scene"
xdotool key Return
wait_until 5 dialog_closed || fail "the dialog did not close"
expect_nothing_left
# The dialog hides before the scene is written; a slow build writes it later.
wait_until 5 bash -c "cmp -s '$expected' '$scene'" || expect_bytes "$expected" "$scene" "Save As wrote other bytes"
click_spot 6 2                      # output 6, frame 31: needs the next Save
put "$expected" 90 30

step="Save As, cancelled by a click on its button"
file_menu a
file_dialog "Save"
xdotool key ctrl+a
xdotool type --delay 60 "$shows/sc"
sleep 0.5
click_dialog_button cancel || fail "a click on Cancel did not close the dialog"
expect_nothing_left
click_spot 7 2                      # output 7, frame 31
put "$expected" 90 70

step="right button pressed on a gap, released over a spot"
xdotool mousemove $(($(spot_x 3) + 12)) "$(spot_y 8)" mousedown 3
xdotool mousemove "$(spot_x 9)" "$(spot_y 8)"
sleep 0.2
xdotool mouseup 3
wait_until 3 bash -c "[ \$(xdotool search --onlyvisible --pid $editor_pid | wc -l) -ge 2 ]" || fail "no pop-up menu opened"
menu=$(visible_windows | grep -vx "$window" | head -1)
eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/MENU_/')"
xdotool mousemove $((MENU_X + 20)) $((MENU_Y + 10)) click 1   # "Select All", the first item
wait_until 3 only_main_window || fail "the pop-up menu stayed open"
for slot in $(seq 1 30); do   # output 8 in every frame of second 1
  set_bits "$expected" "$(slot_offset "$slot")" 80
done

step="two quick clicks on neighbouring spots"
# 3 pixels apart across the shared edge of slots 14 and 15, well within the
# double-click time: two clicks, both spots on.
xdotool mousemove $(($(spot_x 14) + 10)) "$(spot_y 1)" click 1 mousemove_relative 3 0 click 1
sleep 0.6
put "$expected" $((90 + 3 * 14 - 6)) 81
put "$expected" $((90 + 3 * 15 - 6)) 81

step="a click, then a quick double click on the neighbouring spot"
# Qt pairs the first two presses; the double click on slot 17 is still one
# click, and the click on slot 16 one of its own.
xdotool mousemove $(($(spot_x 16) + 10)) "$(spot_y 2)" click 1 mousemove_relative 3 0 click --repeat 2 --delay 40 1
sleep 0.6
set_bits "$expected" "$(slot_offset 16)" 02
set_bits "$expected" "$(slot_offset 17)" 02

step="a right click while the left button is held"
xdotool mousemove "$(spot_x 20)" "$(spot_y 1)" mousedown 1
sleep 0.2
xdotool click 3
sleep 0.6
only_main_window || fail "a menu opened while the left button was held: $(visible_windows | grep -vx "$window" | xargs -r -n1 xdotool getwindowgeometry | tr '\n' ' ')"
xdotool mouseup 1                   # the left press goes on: its click
sleep 0.6
set_bits "$expected" "$(slot_offset 20)" 01

step="brightness slider arrows"
click_spot 3 20
wait_until 5 bash -c "[ \$(xdotool search --onlyvisible --pid $editor_pid | wc -l) -ge 2 ]" || fail "the brightness dialog did not open"
xdotool key Right Right Right Left Down   # 0 -> 3 -> 2 -> 3
xdotool key Tab Return                   # Accept
wait_until 3 only_main_window || fail "the brightness dialog did not close"
put "$expected" $((90 + 3 * 20 - 6 + 1)) 03

step="Save"
file_menu s
wait_until 5 bash -c "cmp -s '$expected' '$scene'" || expect_bytes "$expected" "$scene" "Save wrote other bytes"

step="accelerator letters with Shift, and Alt+N repeated fast"
xdotool windowfocus --sync "$window"
xdotool key --delay 30 --repeat 5 alt+n  # five steps, 30 ms apart: second 6
sleep 0.3
xdotool key shift+n shift+n shift+p      # focus is on a button: second 7
xdotool key alt+shift+n alt+shift+p      # second 7
sleep 0.3
click_spot 1 1                           # output 1, slot 1 of second 7: frame 210
put "$expected" $((3 * (210 - 1))) 01
file_menu s
wait_until 5 bash -c "cmp -s '$expected' '$scene'" || expect_bytes "$expected" "$scene" "the keys stepped to another second"

# The name box's completion list must not come back once the dialog has
# closed, when the save has just changed the dialog's folder: the next click
# would only close it.
for round in 1 2 3 4; do
  step="Save As a new name, typed fast, Enter, round $round"
  file_menu a
  file_dialog "Save"
  xdotool key ctrl+a
  xdotool type --delay 0 "$shows/new-$round.bin"
  xdotool key Return
  wait_until 5 dialog_closed || fail "the dialog did not close"
  wait_until 5 test -s "$shows/new-$round.bin" || fail "nothing was saved"
  expect_bytes "$expected" "$shows/new-$round.bin" "Save As wrote other bytes"
  sleep 0.3
  expect_nothing_left
  slot=$((20 + round))
  xdotool mousemove "$(spot_x "$slot")" "$(spot_y 6)" click 1
  wait_until 2 spot_is 6 "$slot" 0,0,255 || fail "the first click after the dialog did not switch its spot on"
  set_bits "$expected" $((3 * (210 + slot - 2))) 20   # output 6 in second 7
done
file_menu s
wait_until 5 bash -c "cmp -s '$expected' '$shows/new-4.bin'" || expect_bytes "$expected" "$shows/new-4.bin" "Save after the rounds wrote other bytes"

step="About box closed by Shift+C and Alt+Shift+C"
for keys in shift+c alt+shift+c; do
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" alt+h
  sleep 0.4
  xdotool key a
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^About$' | head -1) || true
  [ -n "$dialog" ] || fail "the About box did not open"
  sleep 0.3
  xdotool key "$keys"
  wait_until 3 dialog_closed || fail "$keys did not close the About box"
done

step="exiting"
exit_editor

step="nothing written but scene files"
left=$(find "$home" -mindepth 1 | head)
[ -z "$left" ] || fail "the editor wrote into its home folder: $left"
echo "real input test passed"
