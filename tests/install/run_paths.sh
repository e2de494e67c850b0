#!/bin/sh
# run_paths.sh FILE...
# Fails when any FILE carries a run path (RPATH or RUNPATH), empty ones too:
# every library the programs need is the system's or loaded by its full path.
command -v readelf >/dev/null 2>&1 || { echo "readelf is not installed"; exit 77; }
status=0
for file in "$@"; do
  paths=$(readelf -d "$file" 2>&1 | grep -E '\((RPATH|RUNPATH)\)')
  if [ -n "$paths" ]; then
    echo "RUN PATH $file:$paths"; status=1
  else
    echo "ok      $file"
  fi
done
exit $status
