#!/usr/bin/env bash
# Installs the Debian package, starts the installed editor in a real X window
# (run under xvfb-run), checks its caption and a message box's, ends it with
# File > Exit, and removes the package, leaving exactly the packages that
# were there before.
# Usage: install_test.sh PACKAGE.deb
set -Eeuo pipefail
deb=$(realpath "$1")
step="installing"
fail() {
  echo "FAIL ($step): $*" >&2
  [ -f "${log:-}" ] && tail -20 "$log" >&2
  exit 1
}
trap 'fail "command failed at line $LINENO"' ERR
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
installed() { dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Status}\n' | sort; }

work=$(mktemp -d)
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  if dpkg-query -W sceneeditor >/dev/null 2>&1; then "${sudo_cmd[@]}" apt-get purge -y -qq sceneeditor >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
installed >"$work/before"

DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
for file in /usr/bin/sceneeditor /usr/share/applications/com.example.SceneEditor.desktop \
  /usr/share/metainfo/com.example.SceneEditor.metainfo.xml /usr/share/icons/hicolor/scalable/apps/com.example.SceneEditor.svg \
  /usr/share/man/man1/sceneeditor.1.gz /usr/share/man/man1/scenetool.1.gz /usr/share/doc/sceneeditor/copyright; do
  [ -e "$file" ] || fail "$file was not installed"
done

step="the installed scenetool"
/usr/bin/scenetool --version | grep -qx "scenetool 0.3a" || fail "scenetool --version did not answer"
head -c 131072 /dev/zero | /usr/bin/scenetool export - --all | /usr/bin/scenetool import - -o - | cmp -s - <(head -c 131072 /dev/zero) ||
  fail "scenetool did not take a scene through text and back"

step="starting the installed editor"
log="$work/editor.log"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
# In a session bus of its own, as a desktop session starts it.
(cd / && exec dbus-run-session -- /usr/bin/sceneeditor) 2>"$log" &
editor_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvra Scene Editor v0\.3a$' | head -1) || true
[ -n "$window" ] || fail "no window captioned \"Kelvra Scene Editor v0.3a\" appeared within 20 s"

# Chooses a File menu item by its letter.
file_menu() {
  xdotool windowfocus --sync "$window"
  sleep 0.3
  xdotool key --window "$window" alt+f
  sleep 0.4
  xdotool key "$1"
}

step="a message box's caption"
# The installed program file still gives its message boxes their caption.
file_menu l
timeout 10 xdotool search --sync --onlyvisible --name '^(Open|Load)' >/dev/null || fail "the load dialog did not open"
sleep 0.8
xdotool key ctrl+a
xdotool type --delay 10 "/nonexistent-folder/scene.bin"
xdotool key Return
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Sceneeditor$' | head -1) || true
[ -n "$box" ] || fail "no message box captioned \"Sceneeditor\" appeared"
xdotool key Return
sleep 0.5

step="File > Exit"
file_menu e
for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$editor_pid" 2>/dev/null; then fail "Exit did not end the editor"; fi
wait "$editor_pid" || fail "the editor exited with an error"
editor_pid=

step="removing"
installed >"$work/with-package"
added=$(comm -13 <(cut -d' ' -f1 "$work/before") <(cut -d' ' -f1 "$work/with-package") | grep -vx sceneeditor || true)
"${sudo_cmd[@]}" apt-get purge -y -qq sceneeditor $added >/dev/null
[ ! -e /usr/bin/sceneeditor ] || fail "/usr/bin/sceneeditor is still there"
installed >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the machine's packages differ from before the installation"
echo "package test passed: installed, started, exited and removed $(basename "$deb")"
