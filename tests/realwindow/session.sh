# Shared by the real-window tests: starts the editor in the X server that
# xvfb-run made, in a session bus of its own, with a private empty home, and
# finds its grid on screen.
# Source it with EDITOR and PROBE set; it defines fail, wait_until,
# spot_x, spot_y, ruler_x and the window's X, Y and grid_top.
set -Eeuo pipefail

# The editor runs as a desktop session runs it, inside a session bus: without
# one, the D-Bus library may start a bus of its own for the editor and note
# it in the home folder, which the tests require the editor to leave empty.
if [ -z "${REAL_WINDOW_SESSION_BUS:-}" ]; then
  export REAL_WINDOW_SESSION_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  if declare -F session_cleanup >/dev/null; then session_cleanup || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "command failed at line $LINENO"' ERR
step="starting"
fail() {
  echo "FAIL ($step): $*" >&2
  tail -40 "$work/editor.log" >&2 || true
  exit 1
}

# wait_until SECONDS COMMAND...: polls every 0.05 s; true once COMMAND is.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

home="$work/home"
mkdir -p "$home"
export QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A test that needs a service beside the editor, in the same private home,
# defines before_editor to start it and session_cleanup to end it.
if declare -F before_editor >/dev/null; then before_editor; fi

"$EDITOR" 2>"$work/editor.log" &
editor_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvra Scene Editor v0\.3a$' | head -1) || true
[ -n "$window" ] || fail "the editor's window did not appear within 20 s"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 889 ] && [ "$HEIGHT" = 423 ] || fail "window is ${WIDTH}x${HEIGHT}, not 889x423"
xdotool windowfocus --sync "$window"
sleep 0.5

# The grid sits right of the 129-pixel output labels, below the menu bar: find
# the first sky-blue pixel of its background, beside the ruler.
first_blue=$("$PROBE" first $((X + 129 + 755)) "$Y" $((Y + 100)) 166,202,240) || fail "grid background not found"
grid_top=$((first_blue - 1))
spot_x() { echo $((X + 129 + 1 + 25 * ($1 - 1) + 12)); }
spot_y() { echo $((grid_top + 25 + 29 * ($1 - 1) + 1 + 12)); }
ruler_x() { echo $((X + 129 + 12 + 25 * ($1 - 1))); }
click_spot() { xdotool mousemove "$(spot_x "$2")" "$(spot_y "$1")" click 1; sleep 0.6; }

# The windows of the editor that are on screen now, one id a line.
visible_windows() { xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null || true; }
only_main_window() { [ "$(visible_windows)" = "$window" ]; }

# Chooses a File menu item by its letter.
file_menu() {
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" alt+f
  sleep 0.4
  xdotool key "$1"
}

# The first byte-for-byte difference, or nothing.
expect_bytes() {
  cmp "$1" "$2" >/dev/null || { cmp -l "$1" "$2" | head >&2 || true; fail "$3"; }
}

# An image of a blank scene, to which put writes single bytes.
blank_scene() { head -c 131072 /dev/zero >"$1"; }
put() { printf "\\x$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# wait_for_dialog TITLE: waits for the dialog and gives it the focus, as a
# desktop gives a new dialog; sets dialog.
wait_for_dialog() {
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -1) || true
  [ -n "$dialog" ] || fail "the dialog $1 did not appear"
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
}

# go_to_second N: Edit > Go to Second by Ctrl+G, N typed and Enter.
go_to_second() {
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+g
  wait_for_dialog '^Go to Second$'
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_until 5 only_main_window || fail "the Go to Second dialog did not close"
  xdotool windowfocus --sync "$window"
  sleep 0.3
}

# save_as PATH: File > Save As, the path typed into the dialog and Enter.
save_as() {
  xdotool windowfocus --sync "$window"
  file_menu a
  wait_for_dialog 'Save'
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
  wait_until 5 test -f "$1" || fail "nothing was saved to $1"
}

exit_editor() {
  file_menu e
  wait_until 5 bash -c "! kill -0 $editor_pid 2>/dev/null" || fail "Exit did not end the editor"
  wait "$editor_pid" || fail "the editor exited with an error"
  editor_pid=
}
