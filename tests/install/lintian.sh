#!/bin/sh
# lintian.sh PACKAGE_DIR README
# Runs lintian, info tags and pedantic ones included, on the packages that
# deb_package.sh built. Errors and warnings fail; an info or pedantic tag
# fails unless the README names it, with the reason it stays.
set -u
dir=$1 readme=$2

if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIP: lintian not found (Debian package lintian)"
  exit 77
fi
set -- "$dir"/*.deb
[ -f "$1" ] || { echo "FAIL: no package in $dir"; exit 1; }

# Root is warned about, not refused; the warning is no tag.
out=$(lintian -I --pedantic --tag-display-limit 0 "$@" 2>&1 | grep -v 'running with root privileges')
printf '%s\n' "$out"
status=0
tags=$(printf '%s\n' "$out" | grep -E '^[EWIPX]: ')
if printf '%s\n' "$tags" | grep -qE '^[EW]: '; then
  echo "FAIL: lintian reports errors or warnings"; status=1
fi
for tag in $(printf '%s\n' "$tags" | grep -E '^[IPX]: ' | awk '{ print $3 }' | sort -u); do
  grep -qF "\`$tag\`" "$readme" || { echo "FAIL: $tag is not named in the README"; status=1; }
done
[ "$status" -eq 0 ] && echo "lintian: no error, no warning, no tag left unexplained"
exit $status
