#!/bin/sh
# autopkgtest.sh SOURCE_TREE ROOT
# Runs the package's autopkgtests (SOURCE_TREE/debian/tests/control) as
# autopkgtest does, from the source tree, but on the programs unpacked in
# ROOT rather than installed: each must exit 0 and, unless its
# Restrictions allow it, write nothing on stderr.
set -u
tree=$1
root=$(cd "$2/usr/bin" 2>/dev/null && cd ../.. && pwd) || { echo "no unpacked packages in $2"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/maskcraft-autopkgtest.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

# One line a test: whether it may write on stderr, a tab, the command.
awk '
  function flush(  flag, n, i, name) {
    flag = restrictions ~ /allow-stderr/ ? "allow-stderr" : "-"
    if (command != "") print flag "\t" command
    n = split(tests, name, /[ ,]+/)
    for (i = 1; i <= n; i++) if (name[i] != "") print flag "\tdebian/tests/" name[i]
    command = tests = restrictions = ""
  }
  /^[ \t]*$/ { flush(); next }
  /^Tests:/ { sub(/^Tests:[ \t]*/, ""); tests = $0 }
  /^Test-Command:/ { sub(/^Test-Command:[ \t]*/, ""); command = $0 }
  /^Restrictions:/ { restrictions = $0 }
  END { flush() }
' "$tree/debian/tests/control" >"$scratch/tests"
[ -s "$scratch/tests" ] || { echo "FAIL: no test in debian/tests/control"; exit 1; }

status=0
tab=$(printf '\t')
while IFS=$tab read -r flag command; do
  mkdir -p "$scratch/tmp" && rm -rf "${scratch:?}/tmp/"*
  (cd "$tree" && AUTOPKGTEST_TMP=$scratch/tmp PATH=$root/usr/bin:$PATH sh -ec "$command") \
    >"$scratch/stdout" 2>"$scratch/stderr" </dev/null
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "FAIL ($code): $command"; cat "$scratch/stdout" "$scratch/stderr"; status=1
  elif [ "$flag" != allow-stderr ] && [ -s "$scratch/stderr" ]; then
    echo "FAIL (stderr): $command"; cat "$scratch/stderr"; status=1
  else
    echo "ok      $command"
  fi
done <"$scratch/tests"
exit $status
