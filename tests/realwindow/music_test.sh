#!/usr/bin/env bash
# A song in a real X window under real X keys: Ctrl+Shift+O and its path
# typed into the dialog open it, the Music row shows its loudness under
# Output 8 and the window grows by the row; Ctrl+Shift+B finds its beats,
# Enter answers the message and the ruler shows the marks; Close Song from
# the Timing menu by its letters gives back the window as it was.
# Usage: music_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
source "$(dirname "$0")/session.sh"

grey=96,96,96
green=0,128,0
song="$work/clicks.wav"
# A click every half second, 120 beats a minute, for eight seconds.
python3 - "$song" <<'PYTHON'
import math, struct, sys, wave
rate = 22050
with wave.open(sys.argv[1], "wb") as song:
    song.setnchannels(1)
    song.setsampwidth(2)
    song.setframerate(rate)
    samples = []
    for i in range(8 * rate):
        since = (i / rate) % 0.5
        value = 0.9 * math.sin(2 * math.pi * 1000 * since) * (1 - since / 0.01) if since < 0.01 else 0.0
        samples.append(struct.pack("<h", int(round(value * 32767))))
    song.writeframes(b"".join(samples))
PYTHON

# The rows, the second display and the buttons, down to the overview.
below_ruler() { "$PROBE" fingerprint "$X" $((grid_top + 25)) 889 285; }
size_is() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]
}
music_row() { "$PROBE" colours $((X + 129 + 1)) $((grid_top + 25 + 8 * 29 + 1)) 749 24; }
music_row_is_grey() { music_row | grep -qx "$grey"; }
without_song=$(below_ruler)

step="Ctrl+Shift+O opens the song typed into the dialog"
xdotool windowfocus --sync "$window"
xdotool key ctrl+shift+o
wait_for_dialog '^Open Song$'
xdotool key ctrl+a
xdotool type --delay 10 "$song"
xdotool key Return
wait_until 10 only_main_window || fail "the Open Song dialog did not close, or a message followed it"

step="the Music row shows the clicks' loudness under Output 8, and the window grew by it"
wait_until 5 music_row_is_grey || fail "no grey bar in the Music row: $(music_row | tr '\n' ' ')"
wait_until 5 size_is 889 452 || fail "the window is ${WIDTH}x${HEIGHT}, not 889x452"

step="Ctrl+Shift+B finds the beats; Enter answers the message"
xdotool windowfocus --sync "$window"
xdotool key ctrl+shift+b
wait_until 10 bash -c "[ \$(xdotool search --onlyvisible --pid $editor_pid | wc -l) -ge 2 ]" ||
  fail "Ctrl+Shift+B showed no message"
sleep 0.5
xdotool key Return
wait_until 5 only_main_window || fail "Enter did not close the message"

step="the ruler shows the beats of second 1 as green bars"
ruler() { "$PROBE" colours $((X + 129)) $((grid_top + 19)) 750 3; }
ruler_is_green() { ruler | grep -qx "$green"; }
wait_until 3 ruler_is_green || fail "the ruler shows no timing mark: $(ruler | tr '\n' ' ')"

step="Close Song from the Timing menu by its letters gives back the window as it was"
xdotool windowfocus --sync "$window"
xdotool key alt+t
sleep 0.4
xdotool key s
wait_until 5 size_is 889 423 || fail "the window is ${WIDTH}x${HEIGHT}, not 889x423 again"
sleep 0.3
[ "$(below_ruler)" = "$without_song" ] || fail "the rows, second display and buttons differ from before the song"

step="exiting"
exit_editor
echo "music test passed: a song opened by typing its path, its loudness and beats shown, and closed again"
