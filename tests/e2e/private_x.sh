#!/bin/sh
# private_x.sh LOG [SCREEN]
# Starts Xvfb on a free display for a test, shell or Python, and prints
# "NUMBER PID" once the server takes connections; the caller ends it by that
# PID. SCREEN is WIDTHxHEIGHTxDEPTH, 1024x768x24 unless given; the server's
# own output goes to LOG.
set -u
log=$1
screen=${2:-1024x768x24}
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed" >&2; exit 1; }

# A free display: neither socket nor lock file. Another test may take the
# same number between the check and the start, so a server that dies is
# followed by the next number.
n=90
while [ "$n" -lt 200 ]; do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    # -noreset: otherwise every client that leaves resets the server.
    Xvfb ":$n" -noreset -nolisten tcp -screen 0 "$screen" </dev/null >"$log" 2>&1 &
    pid=$!
    tries=0
    while [ ! -S "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
      echo "$n $pid"
      exit 0
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  n=$((n + 1))
done
echo "no X server could be started on :90 to :199" >&2
cat "$log" >&2
exit 1
