#!/bin/sh
# lintian.sh PACKAGE_DIR README
# Runs lintian, info tags and pedantic ones included, on the source package
# and the binary packages that deb_package.sh built. Errors and warnings
# fail; an info or pedantic tag, and every override, fails unless the README
# names it with the reason it stays.
set -u
dir=$1 readme=$2

if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIP: lintian not found (Debian package lintian)"
  exit 77
fi
set -- "$dir"/*.changes
[ -f "$1" ] || { echo "FAIL: no .changes in $dir"; exit 1; }

# Root is warned about, not refused; the warning is no tag.
out=$(lintian -I --pedantic --show-overrides --tag-display-limit 0 "$@" 2>&1 | grep -v 'running with root privileges')
printf '%s\n' "$out"
status=0
tags=$(printf '%s\n' "$out" | grep -E '^[EWIPXO]: ')
if printf '%s\n' "$tags" | grep -qE '^[EW]: '; then
  echo "FAIL: lintian reports errors or warnings"; status=1
fi
for tag in $(printf '%s\n' "$tags" | sed -nE 's/^[IPXO]: [^:]+: ([^ ]+).*/\1/p' | sort -u); do
  grep -qF "\`$tag\`" "$readme" || { echo "FAIL: $tag is not named in the README"; status=1; }
done
[ "$status" -eq 0 ] && echo "lintian: no error, no warning, no tag left unexplained"
exit $status
