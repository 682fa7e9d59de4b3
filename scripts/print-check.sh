#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints a card through the window's print path to a real printer: a CUPS server of its own,
# configured in a temporary folder and listening on a local socket only, with a cups-pdf queue
# that writes what it prints into that folder; the test checks the PDF it writes. Stops the
# server and removes everything it made at the end. Needs root, as CUPS runs the cups-pdf
# backend only as root. The first argument is the build folder (build/release by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
[[ $(id -u) -eq 0 ]] || { echo "print-check.sh: needs root, to run the cups-pdf backend" >&2; exit 1; }

work=$(mktemp -d /tmp/newyear-print.XXXXXX)
queue="newyear-card-test-$$"
# cups-pdf reads a queue's own settings only from here; the name is this run's alone.
queue_conf="/etc/cups/cups-pdf-$queue.conf"
server=""
stop_server() {
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -f "$queue_conf"
    rm -rf "$work"
}
trap stop_server EXIT

mkdir -p "$work"/{spool/tmp,cache,state,log,ppd,printed}
# The filters run as lp, which must reach the spool, and cups-pdf writes as the job's user.
chmod 755 "$work"
chmod 1777 "$work/printed"
socket="$work/cups.sock"

cat >"$work/cupsd.conf" <<EOF
Listen $socket
Browsing No
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$work/cups-files.conf" <<EOF
ServerRoot $work
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
SystemGroup root
EOF
cat >"$queue_conf" <<EOF
Out $work/printed
AnonDirName $work/printed
Label 0
UserUMask 0022
EOF

echo "== Printing to a CUPS queue"
/usr/sbin/cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" </dev/null &
server=$!
export CUPS_SERVER="$socket"
for _ in $(seq 100); do
    [[ -S "$socket" ]] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
done
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd </dev/null
cupsenable "$queue"
cupsaccept "$queue"

status=0
NEWYEAR_TEST_PRINTER="$queue" NEWYEAR_TEST_PRINTER_OUTPUT="$work/printed" \
QT_QPA_PLATFORM=offscreen \
    "$build/tests/tst_cardprinting" printsToTheCupsQueue </dev/null || status=$?
if [[ $status -ne 0 ]]; then
    echo "-- the server's log:"
    cat "$work/log/error_log" 2>/dev/null || true
fi
exit "$status"
