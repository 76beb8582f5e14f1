#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator runs it silently:
# it puts both programs, the README and the licence in Program Files, a Start
# menu entry and an uninstaller listed by Windows; the uninstaller takes all
# of it away again.
# Usage: installer_test.sh SETUP_EXE   (WINEPREFIX set)
set -euo pipefail
setup=$1
export WINEDEBUG=-all
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

folder="$WINEPREFIX/drive_c/Program Files/Kelvra Scene Editor"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvra Scene Editor"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KelvraSceneEditor'

wine "$setup" /S
wineserver --wait
for file in SceneEditor.exe scenetool.exe README.md LICENSE.txt COPYING.txt SOURCE.txt \
  licenses/qm-dsp/COPYING.txt licenses/qt6-base/LGPL-3.0-only.txt Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "the installer put no $file in $folder"
done
[ -f "$menu/Kelvra Scene Editor.lnk" ] || fail "no Start menu entry in $menu"
wine reg query "$key" /v UninstallString /reg:64 >/dev/null 2>&1 || fail "Windows does not list the uninstaller"
version=$(wine "$folder/scenetool.exe" --version | tr -d '\r')
[[ "$version" == *0.3a* ]] || fail "the installed scenetool says \"$version\""

# The uninstaller copies itself away and runs from there.
wine "$folder/Uninstall.exe" /S
wineserver --wait
gone() { [ ! -e "$folder" ] && [ ! -e "$menu" ]; }
wait_until 30 gone || fail "the uninstaller left $(ls "$folder" "$menu" 2>&1 | tr '\n' ' ')"
! wine reg query "$key" /reg:64 >/dev/null 2>&1 || fail "Windows still lists the uninstaller"
echo "installer test passed: installed, listed, started from its folder, and removed"
