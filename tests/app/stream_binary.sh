#!/usr/bin/env bash
# The real binary on outputs that end early: a full disk, a reader that
# leaves, with SIGPIPE ignored and as the shell leaves it.
set -uo pipefail
EXE=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

"$EXE" split 10.0.0.0/8 /30 >/dev/full 2>"$err"
code=$?
[ "$code" -eq 1 ] || fail "/dev/full: exit $code, expected 1"
[ "$(cat "$err")" = "maskcraft-report: could not write the output: No space left on device" ] ||
  fail "/dev/full: stderr was: $(cat "$err")"

# A plan of 2^32 lines would run for many minutes; each reader below leaves
# after a few lines, so the run must end as soon as it writes again.
lines=$("$EXE" split 0.0.0.0/0 /32 2>"$err" | head -n 3 | wc -l)
codes=("${PIPESTATUS[@]}")
[ "$lines" -eq 3 ] || fail "head -n 3 read $lines lines"
[ "${codes[0]}" -eq 141 ] || fail "with SIGPIPE as the shell leaves it: exit ${codes[0]}, expected 141"
# The whole space straddles every special-purpose entry, noted before the
# first line; nothing is written about the reader leaving.
[ "$(cat "$err")" = "maskcraft-report: 0.0.0.0/0 straddles This network, Private-Use, Shared Address Space, Loopback, Link-Local, IETF Protocol Assignments, Documentation, AS112-v4, AMT, Deprecated (6to4 Relay Anycast), Direct Delegation AS112 Service, Benchmarking, Multicast, Reserved and Global Unicast" ] ||
  fail "stderr after SIGPIPE: $(cat "$err")"

(
  trap '' PIPE
  "$EXE" split 2001:db8::/32 /64 --json 2>"$err" | head -n 2 >/dev/null
  exit "${PIPESTATUS[0]}"
)
code=$?
[ "$code" -eq 1 ] || fail "with SIGPIPE ignored: exit $code, expected 1"
[ "$(cat "$err")" = "maskcraft-report: could not write the output: Broken pipe" ] ||
  fail "with SIGPIPE ignored, stderr was: $(cat "$err")"
echo "ok"
