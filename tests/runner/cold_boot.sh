#!/usr/bin/env bash
# cold_boot.sh PREFIX RUNNER LIST_EXE: what a job started with no wine server up waits for. In a
# prefix of an earlier build (a scratch copy of PREFIX's registry over its drive, with wine's own
# boot settings), the runner's first run sets the boot up; from the next start of the server,
# the boot starts the desktop itself, beside the services, and leaves the services that no job
# uses to be started on demand. LIST_EXE, which loads nothing that would start the desktop,
# lists what runs once the boot is done (one a line, as Windows ends lines).
set -euo pipefail
from=$(cd "$1" && pwd)
runner=$2
list_exe=$3

source "$(dirname "$0")/../support/scratch_prefix.sh"
touch "$WINEPREFIX/.tavrin-no-debugger"
# Wine's own settings: each of these services starts at boot, no desktop is among the boot's
# programs, and the HID and USB buses are root devices (written afresh here). The copy must hold
# them, or the runner's part would go unseen.
awk '
    /^\[/ { section = $0 }
    section ~ /^\[System\\\\CurrentControlSet\\\\Services\\\\(Eventlog|PlugPlay|NDIS|nsiproxy)\]/ &&
        /^"Start"=/ { $0 = "\"Start\"=dword:00000002"; services++ }
    section ~ /^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunServices\]/ &&
        /^"Desktop"=/ { next }
    section ~ /^\[System\\\\CurrentControlSet\\\\Enum\\\\ROOT\\\\WINE\\\\WINE(BUS|USB)\]/ { next }
    { print }
    END { if (services != 4) exit 1 }
' "$from/system.reg" >"$WINEPREFIX/system.reg"
for bus in bus:HID usb:USB; do
    cat >>"$WINEPREFIX/system.reg" <<REG

[System\\\\CurrentControlSet\\\\Enum\\\\ROOT\\\\WINE\\\\WINE${bus%%:*}]
"Class"="System"
"ClassGUID"="{4D36E97D-E325-11CE-BFC1-08002BE10318}"
"ConfigFlags"=dword:00000000
"DeviceDesc"="Wine ${bus#*:} bus driver"
"Service"="wine${bus%%:*}"
REG
done

cold() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
}
"$runner" "$list_exe" >/dev/null
cold
running=$("$runner" "$list_exe" | tr -d '\r')
cold
echo "$running"

failed=0
expect() {
    if ! grep -qix "$2" <<<"$running"; then
        [ "$1" = absent ] && return 0
        echo "cold_boot: $2 is not running: $3" >&2
        failed=1
    elif [ "$1" = absent ]; then
        echo "cold_boot: $2 is running: $3" >&2
        failed=1
    fi
}
expect running explorer.exe "the boot starts the desktop, so that no job waits for it"
expect running services.exe "the services still start"
expect running winedevice.exe "the mount manager still starts at boot"
expect absent plugplay.exe "plug and play starts on demand"
expect absent svchost.exe "the event log starts on demand"
if [ "$(grep -cix winedevice.exe <<<"$running")" -ne 1 ]; then
    echo "cold_boot: the mount manager's is not the only driver host: the input buses start" >&2
    failed=1
fi
exit "$failed"
