#!/bin/sh
# installed_help.sh PREFIX
# Starts the program installed under PREFIX (the unpacked package's usr/) on
# a private X server, presses F1 in the main window and expects the help
# window, not the "help file could not be found" message. Key presses need a
# real X server; offscreen takes none.
set -u
prefix=$(cd "$1" 2>/dev/null && pwd) || { echo "no install prefix at $1"; exit 1; }
exe=$prefix/bin/maskcraft

for tool in Xvfb:xvfb xdotool:xdotool xprop:x11-utils timeout:coreutils; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "SKIP: ${tool%%:*} not found (Debian package ${tool#*:})"
    exit 77
  fi
done
[ -x "$exe" ] || { echo "no installed program at $exe"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/maskcraft-help.XXXXXX") || exit 1
xvfb_pid='' app_pid=''
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A private X server, started as the end-to-end tests start theirs.
server=$(sh "$(dirname "$0")/../e2e/private_x.sh" "$scratch/xvfb.log" 1280x1024x24 2>&1) ||
  { echo "$server"; exit 1; }
n=${server% *}
xvfb_pid=${server#* }
export DISPLAY=":$n"

# Private runtime and settings folders; started from the scratch folder so
# nothing is found relative to the build tree.
mkdir -m 700 "$scratch/runtime" "$scratch/config"
cd "$scratch" || exit 1
XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=xcb \
  "$exe" >"$scratch/app.log" 2>&1 &
app_pid=$!

fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$scratch/app.log"
  exit 1
}

# Visible windows whose name matches $1, waiting up to 30 s for one. A
# search aborts with BadWindow when a window goes away while it walks the
# tree (the splash does, after a second), so it is simply asked again.
find_windows() {
  tries=0
  while [ "$tries" -lt 60 ]; do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null)
    [ -n "$found" ] && { printf '%s\n' "$found"; return 0; }
    sleep 0.5; tries=$((tries + 1))
  done
  return 1
}

# The splash has no such title; the main window follows it after a second.
main=$(find_windows '^The Maskcraft' | head -n 1)
[ -n "$main" ] || fail "the main window did not appear"
# The launcher's StartupWMClass is what ties the window to the menu entry.
entry=$prefix/share/applications/io.github.maskcraft.Maskcraft.desktop
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "no StartupWMClass in $entry"
case $(xprop -id "$main" WM_CLASS) in
  *"\"$wm_class\""*) echo "WM_CLASS of the main window names $wm_class" ;;
  *) fail "WM_CLASS of the main window ($(xprop -id "$main" WM_CLASS)) does not name $wm_class" ;;
esac

# There is no window manager to honour an activation request, so the
# keyboard focus is set directly; Qt takes the focused window as active.
xdotool windowfocus --sync "$main" || fail "could not focus the main window"
xdotool key F1

# Help window and missing-file message share the title. The message is a
# QMessageBox, which Qt marks as a dialog (_NET_WM_WINDOW_TYPE_DIALOG); the
# help window is a plain top-level one (_NET_WM_WINDOW_TYPE_NORMAL). The type
# does not depend on fonts or screen resolution, as a size would.
windows=$(find_windows '^Maskcraft Help$')
[ -n "$windows" ] || fail "no window titled Maskcraft Help appeared after F1"
help_found=no
for w in $windows; do
  type=$(xprop -id "$w" _NET_WM_WINDOW_TYPE)
  echo "Maskcraft Help window $w: $type"
  case $type in
    *_NET_WM_WINDOW_TYPE_DIALOG*) fail "the help file could not be found (message box shown)" ;;
    *_NET_WM_WINDOW_TYPE_NORMAL*) help_found=yes ;;
  esac
done
[ "$help_found" = yes ] || fail "no help window among the Maskcraft Help windows"
kill -0 "$app_pid" 2>/dev/null || fail "the program exited"
echo "help window shown"
