#!/bin/sh
# validate.sh desktop|metainfo|mime FILE
# Checks a data file with the validator that desktops and software centres
# use. Exit 77 (skip) when the validator is not installed.
kind=$1 file=$2
case $kind in
  desktop) tool=desktop-file-validate package=desktop-file-utils ;;
  metainfo) tool=appstreamcli package=appstream ;;
  mime) tool=update-mime-database package=shared-mime-info ;;
  *) echo "unknown kind: $kind" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "SKIP: $tool not found (Debian package $package)"
  exit 77
fi

case $kind in
  desktop)
    # The validator exits 0 on warnings and hints; a clean entry prints
    # nothing, so any output counts as a failure.
    out=$(desktop-file-validate "$file" 2>&1); rc=$?
    printf '%s\n' "$out"
    [ "$rc" -eq 0 ] && [ -z "$out" ] ;;
  metainfo)
    # Pedantic, so infos and hints count too. --no-net leaves out what needs
    # the network and the published release: that each <url> answers and
    # each screenshot downloads. The one hint let through: the component id
    # has capitals, because it is the desktop entry's name, which the
    # program declares.
    out=$(appstreamcli validate --pedantic --no-net "$file" 2>&1); rc=$?
    printf '%s\n' "$out"
    [ "$rc" -eq 0 ] && ! printf '%s\n' "$out" | grep -E '^[EWIP]: ' | grep -qv ' cid-contains-uppercase-letter ' ;;
  mime)
    # A database of this one package, built as the desktop builds its own:
    # any complaint fails, and a plan file's name must map to the type.
    # It warns about a folder outside the data folders, so it gets one.
    data=$(mktemp -d) && trap 'rm -rf "$data"' EXIT
    mkdir -p "$data/mime/packages" && cp "$file" "$data/mime/packages/"
    out=$(XDG_DATA_DIRS=$data update-mime-database "$data/mime" 2>&1); rc=$?
    printf '%s\n' "$out"
    [ "$rc" -eq 0 ] && [ -z "$out" ] && grep -qx 'application/x-maskcraft-plan:\*\.mcplan' "$data/mime/globs" ;;
esac
