#!/bin/sh
# validate.sh desktop|metainfo FILE
# Checks a data file with the validator that desktops and software centres
# use. Exit 77 (skip) when the validator is not installed.
kind=$1 file=$2
case $kind in
  desktop) tool=desktop-file-validate package=desktop-file-utils ;;
  metainfo) tool=appstreamcli package=appstream ;;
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
    # Fails on errors and warnings; --no-net keeps it off the network.
    appstreamcli validate --no-net "$file" ;;
esac
