#!/bin/sh
# -o FILE as the real process meets it: a complete run replaces FILE, a
# refusal, SIGTERM in the middle of a large plan or a directory it may not
# write leaves FILE as it was, and no temporary file stays behind.
# usage: output_file.sh EXE WORKDIR
exe=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" || exit 1
fail() { echo "$*" >&2; exit 1; }
no_temporary() {
  leftover=$(find "$1" -name '.*.tmp')
  [ -z "$leftover" ] || fail "temporary file left behind: $leftover"
}

out=$dir/plan.txt
echo old > "$out"
"$exe" split 10.0.0.0/24 3 -o "$out" || fail "split -o exited $?"
"$exe" split 10.0.0.0/24 3 | cmp -s - "$out" || fail "the file is not what stdout gets"
"$exe" --output="$out" 172.16.0.0 6 || fail "classful --output= exited $?"
"$exe" 172.16.0.0 6 | cmp -s - "$out" || fail "the classful file is not what stdout gets"
"$exe" -o"$out" --json 10 2 || fail "classful -oFILE exited $?"
"$exe" --json 10 2 | cmp -s - "$out" || fail "the -oFILE file is not what stdout gets"
no_temporary "$dir"

# A refused plan: status 2 and the old file.
echo old > "$out"
"$exe" split 10.0.0.0/30 5 -o "$out" 2>/dev/null
[ $? = 2 ] || fail "refused split: status not 2"
"$exe" -o "$out" 300 6 2>/dev/null
[ $? = 2 ] || fail "refused classful plan: status not 2"
[ "$(cat "$out")" = old ] || fail "a refused plan touched the file"

# A write that fails half way (the file size limit, with SIGXFSZ ignored so
# that the write returns EFBIG): status 1, the reason, the old file.
err=$(trap '' XFSZ; ulimit -f 1024; "$exe" split 10.0.0.0/16 /30 -o "$out" 2>&1)
code=$?
[ $code = 1 ] || fail "failed write: status $code: $err"
[ "$err" = "maskcraft-report: could not write \"$out\": File too large" ] || fail "failed write: $err"
[ "$(cat "$out")" = old ] || fail "a failed write touched the file"
no_temporary "$dir"

# SIGTERM while the listing is written; this plan would never end.
"$exe" split 2001:db8::/32 /64 -o "$out" &
pid=$!
tries=0
while [ -z "$(find "$dir" -name '.*.tmp' -size +0)" ]; do
  tries=$((tries + 1))
  [ $tries -lt 500 ] || { kill -KILL $pid; fail "no temporary file appeared"; }
  sleep 0.02
done
kill -TERM $pid
wait $pid
code=$?
[ $code = 143 ] || fail "after SIGTERM: status $code, expected 143 (killed by the signal)"
[ "$(cat "$out")" = old ] || fail "SIGTERM touched the file"
no_temporary "$dir"

# An empty name is no file, nor standard output.
for form in "split 10.0.0.0/24 2" "10 2"; do
  err=$("$exe" $form -o "" 2>&1)
  [ $? = 2 ] || fail "$form -o \"\": status not 2"
  [ "$err" = 'maskcraft-report: -o needs a file name, or "-" for standard output' ] || fail "$form -o \"\": $err"
done

# A directory that cannot be written: status 1 and the system's reason.
err=$("$exe" split 10.0.0.0/24 3 -o "$dir/missing/plan.txt" 2>&1)
[ $? = 1 ] || fail "missing directory: status not 1"
[ "$err" = "maskcraft-report: could not write \"$dir/missing/plan.txt\": No such file or directory" ] ||
  fail "missing directory: $err"
locked=$dir/locked
mkdir "$locked" && echo old > "$locked/plan.txt" && chmod 555 "$locked"
# root writes anywhere, so the run goes as nobody then.
as_user=
[ "$(id -u)" = 0 ] && as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
err=$($as_user "$exe" split 10.0.0.0/24 3 -o "$locked/plan.txt" 2>&1)
code=$?
[ $code = 1 ] || fail "unwritable directory: status $code: $err"
[ "$err" = "maskcraft-report: could not write \"$locked/plan.txt\": Permission denied" ] ||
  fail "unwritable directory: $err"
[ "$(cat "$locked/plan.txt")" = old ] || fail "an unwritable directory's file changed"
no_temporary "$dir"

# Paths as the shell's > takes them. A link stays a link and its target gets
# the plan; the file keeps its permissions.
expected=$("$exe" split 10.0.0.0/24 3)
echo old > "$dir/target.txt" && chmod 640 "$dir/target.txt" && ln -s target.txt "$dir/link.txt"
"$exe" split 10.0.0.0/24 3 -o "$dir/link.txt" || fail "-o LINK exited $?"
[ -L "$dir/link.txt" ] || fail "-o LINK replaced the link"
[ "$(cat "$dir/target.txt")" = "$expected" ] || fail "-o LINK: the target does not hold the plan"
[ "$(stat -c %a "$dir/target.txt")" = 640 ] || fail "-o FILE: mode $(stat -c %a "$dir/target.txt"), expected 640"
no_temporary "$dir"
# A FIFO's reader gets the plan, and the FIFO stays.
mkfifo "$dir/fifo"
cat "$dir/fifo" > "$dir/from-fifo.txt" &
reader=$!
"$exe" split 10.0.0.0/24 3 -o "$dir/fifo" || fail "-o FIFO exited $?"
wait $reader
[ -p "$dir/fifo" ] || fail "-o FIFO replaced the FIFO"
[ "$(cat "$dir/from-fifo.txt")" = "$expected" ] || fail "-o FIFO: the reader did not get the plan"
# A device and a descriptor's link are written through.
"$exe" split 10.0.0.0/24 3 -o /dev/null || fail "-o /dev/null exited $?"
[ -c /dev/null ] || fail "-o /dev/null replaced the device"
got=$("$exe" split 10.0.0.0/24 3 -o /dev/stdout) || fail "-o /dev/stdout exited $?"
[ "$got" = "$expected" ] || fail "-o /dev/stdout did not write to standard output"
[ -L /dev/stdout ] || fail "-o /dev/stdout replaced the link"
no_temporary "$dir"
rm -rf "$dir"
