#!/bin/sh
# Runs the report tool with its stdout on a full device or closed, and checks
# that it exits 1 with the one message on stderr.
# usage: unwritable_output.sh EXE full|closed ARG...
exe=$1 how=$2
shift 2
case $how in
  full) err=$("$exe" "$@" 2>&1 >/dev/full) ;;
  closed) err=$("$exe" "$@" 2>&1 >&-) ;;
  *) echo "unknown way: $how" >&2; exit 2 ;;
esac
code=$?
expected="maskcraft-report: could not write the output"
if [ "$code" != 1 ] || [ "$err" != "$expected" ]; then
  echo "exit status $code, stderr: $err" >&2
  exit 1
fi
