#!/usr/bin/env bash
# The editor as a screen reader meets it: the real editor in a real X server,
# on a real accessibility bus, read and driven by an AT-SPI client (the
# Python script beside this one) while real X keys move the focus. The
# client checks what it reads and what it hears; the scene it saves through
# the menus must hold what it switched on.
# Usage: screen_reader_test.sh EDITOR SCREEN_PROBE
EDITOR=$1 PROBE=$2
here=$(cd "$(dirname "$0")" && pwd)

# Debian's interpreter: the bindings of the accessibility library are
# Debian packages, which another python3 on the PATH does not see.
client_python=/usr/bin/python3

# The accessibility bus is started here rather than activated through the
# session bus: an activated launcher would inherit the bus daemon's
# environment and keep its socket in the real home, not the test's.
launcher_pid=
a11y_bus=
bus_has_launcher() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
}
before_editor() {
  step="starting the accessibility bus"
  # The registry opens the display once, as it starts, and ends if it cannot;
  # an X server that is not yet answering would take it down with it.
  display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
  wait_until 10 display_answers || fail "the X server $DISPLAY did not answer within 10 s"
  "$client_python" -c 'import pyatspi' 2>/dev/null ||
    fail "$client_python cannot import pyatspi: scripts/setup installs python3-pyatspi"
  [ -x /usr/libexec/at-spi-bus-launcher ] || fail "no /usr/libexec/at-spi-bus-launcher: scripts/setup installs at-spi2-core"
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y-bus.log" 2>&1 &
  launcher_pid=$!
  wait_until 10 bus_has_launcher || fail "the accessibility bus launcher did not take its name within 10 s: $(cat "$work/a11y-bus.log")"
  a11y_bus=$(timeout 10 dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
    tr -d ' ') || true
  [ -n "$a11y_bus" ] || fail "the accessibility bus has no address: $(cat "$work/a11y-bus.log")"
  # The registry is started on first use; started now, it is there before
  # the editor announces itself to it.
  timeout 10 dbus-send --bus="$a11y_bus" --print-reply --dest=org.a11y.atspi.Registry \
    /org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping >/dev/null ||
    fail "the accessibility registry did not answer within 10 s: $(cat "$work/a11y-bus.log")"
  # Qt joins the bus only when the desktop says a reader runs; this says so.
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  step="starting"
}
session_cleanup() {
  [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
}

source "$here/session.sh"

shows="$work/shows"
mkdir -p "$shows"
saved="$shows/heard.bin"

step="the screen reader client"
xdotool windowfocus --sync "$window"
timeout 150 "$client_python" "$here/screen_reader_client.py" \
  --pid "$editor_pid" --window "$window" --save "$saved" ||
  fail "the screen reader client failed (exit $?); its FAIL line above says where"

step="the scene saved through the menus"
size_is_full() { [ "$(stat -c %s "$saved" 2>/dev/null)" = 131072 ]; }
wait_until 5 size_is_full || fail "$saved is not 131,072 bytes: $(stat -c %s "$saved" 2>/dev/null)"
expected="$work/expected.bin"
blank_scene "$expected"
# Second 1: slot 2 of output 1 by Space, slot 3 of output 1 and slot 30 of
# output 6 by their Toggle actions; slot 5 of output 2 was toggled twice.
put "$expected" 90 01
put "$expected" 93 01
put "$expected" 174 20
# Second 2: slot 1 of output 8 by its Toggle action, and the end of the
# scene marked at slot 5 by the ruler's action (both end-of-scene bits).
put "$expected" 177 80
put "$expected" 189 0c
expect_bytes "$saved" "$expected" "the saved scene is not what the screen reader switched"

step="exiting"
exit_editor
left=$(find "$home" -mindepth 1 | head)
[ -z "$left" ] || fail "the editor or the accessibility bus wrote into the home folder: $left"
echo "screen reader test passed: the tree, the focus heard under F6 and the arrows, Toggle and Press, a step heard on the focused button, and Save As through the menus"
