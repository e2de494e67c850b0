#!/usr/bin/env bash
# A CUPS server of the tests' own: its configuration, spool and logs under
# one folder, listening on a local socket only, so the machine's own CUPS is
# left alone. Usage:
#   cups_server.sh start DIR [pdf|reject]
#                                    start; with "pdf", add a cups-pdf queue as the default
#                                    (it writes each job to ~/PDF of the job's owner); with
#                                    "reject", the same queue, set to reject every job
#   cups_server.sh stop DIR          stop the server started in DIR, by its PID
# Prints nothing on success; exits 77 when a tool it needs is missing (or,
# for the PDF queue, when not run as root), 1 when the server fails.
set -euo pipefail

command_=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
socket=$dir/cups.sock

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
}

if [ "$command_" = stop ]; then
  stop
  exit 0
fi

skip() { echo "SKIP: $*" >&2; exit 77; }
command -v cupsd >/dev/null || skip "cupsd is not installed"
if [ "${3:-}" = pdf ] && [ "$(id -u)" -ne 0 ]; then
  skip "the cups-pdf backend needs a CUPS server running as root"
fi
stop
rm -rf "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp"
mkdir -p "$dir/etc/ppd" "$dir/etc/ssl" "$dir/spool/tmp" "$dir/cache" "$dir/state/certs" "$dir/log" "$dir/tmp"
# Filters run as the lp user and must reach the spool.
chmod -R a+rwxt "$dir/spool" "$dir/tmp" "$dir/cache"
chmod a+x "$dir"

cat >"$dir/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing No
DefaultShared No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/etc/printcap
CONF

cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
for _ in $(seq 50); do
  [ -S "$socket" ] && CUPS_SERVER=$socket lpstat -r 2>/dev/null | grep -q "is running" && break
  sleep 0.1
done
if ! CUPS_SERVER=$socket lpstat -r 2>/dev/null | grep -q "is running"; then
  stop
  echo "the CUPS server did not start: $(tail -n 3 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tr '\n' ' ')" >&2
  exit 1
fi

if [ -n "${3:-}" ]; then
  ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  [ -x /usr/lib/cups/backend/cups-pdf ] && [ -f "$ppd" ] || { stop; skip "printer-driver-cups-pdf is not installed"; }
  CUPS_SERVER=$socket lpadmin -p maskcraft-pdf -v cups-pdf:/ -P "$ppd" -E 2>/dev/null
  CUPS_SERVER=$socket lpadmin -d maskcraft-pdf
  if [ "$3" = reject ]; then
    CUPS_SERVER=$socket cupsreject -r "held for the test" maskcraft-pdf
  fi
fi
