#!/bin/sh
# "-" reads a plan file or a list of requests from standard input, and input
# past the plan file's limit is refused without being read whole.
# usage: standard_input.sh EXE DATADIR
exe=$1 data=$2
fail() { echo "$*" >&2; exit 1; }
expected=$("$exe" vlsm 172.20.8.0/21 Sales=300 120 --csv)
[ "$("$exe" plan - --csv < "$data/office.mcplan")" = "$expected" ] || fail "plan - differs from vlsm"
[ "$("$exe" vlsm 172.20.8.0/21 --csv --requests - < "$data/requests.csv")" = "$expected" ] ||
  fail "--requests - differs from the operands"
# An IPv6 block's requests by prefix, one a line.
expected=$("$exe" vlsm 2001:db8::/32 core=/48 vlan10=/64 --csv)
[ "$(printf 'core=/48\nvlan10,/64\n' | "$exe" vlsm 2001:db8::/32 --csv --requests -)" = "$expected" ] ||
  fail "IPv6 --requests - differs from the operands"
err=$(head -c 70000000 /dev/zero | "$exe" plan - 2>&1)
[ $? = 2 ] || fail "an oversized plan was not refused"
[ "$err" = "maskcraft-report: standard input: more than 67108864 bytes; an input file holds at most that" ] ||
  fail "oversized plan: $err"
