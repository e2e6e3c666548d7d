#!/usr/bin/env bash
# Runs a Windows executable under wine, in a prefix kept inside the build tree.
# The prefix is made on first use with the null graphics driver, before anything else runs in
# it: without that driver and without a display no window can be created at all. Its unhandled
# exceptions start no debugger: wine's own would wait for ever on a batch job or a test that
# crashed, so a crash ends the process at once with a non-zero status.
set -euo pipefail

exe=$1
shift
exe_dir=$(cd "$(dirname "$exe")" && pwd)
# The build tree is the nearest folder above the executable that holds a CMakeCache.txt.
build_dir=$exe_dir
while [ "$build_dir" != / ] && [ ! -f "$build_dir/CMakeCache.txt" ]; do
    build_dir=$(dirname "$build_dir")
done
[ "$build_dir" != / ] || build_dir=$exe_dir

export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
export WINESERVER=$wineserver

# Wine maps the shared user data at a fixed address in every new process. With the address
# space laid out at random, now and then something of the loader's already lies there, and the
# process dies before it starts ("failed to map the shared user data"): about one start in a
# thousand here, and for a process that another one starts, a CreateProcess that fails with an
# internal error. Wine and every process it starts run with the layout fixed, where the
# system allows it.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed_layout=(setarch "$(uname -m)" -R)
fi
wine=("${fixed_layout[@]}" "$wine")

# An empty Debugger with Auto on: wine then neither asks nor starts one, and ends the process
# with the exception's code.
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
no_debugger() {
    if "${wine[@]}" reg add "$aedebug" /v Debugger /d '' /f >/dev/null 2>&1 &&
        "${wine[@]}" reg add "$aedebug" /v Auto /d 1 /f >/dev/null 2>&1; then
        touch "$WINEPREFIX/.tavrin-no-debugger"
    else
        echo "wine-run.sh: could not turn wine's debugger off in $WINEPREFIX:" \
            "a crash may wait for it" >&2
    fi
}

# A job run with no wine server up waits for wine's boot: wineboot starts the services, one
# after another, and only then does the job begin; the first window or common control the job
# loads then waits for the desktop process. The prefix starts at boot only what a job can use,
# and starts the desktop beside the services (wineboot runs RunServices before them and waits
# for none), so no job waits for it. The event log, plug and play and the network services
# start when something asks for them; the mount manager, which the file dialogs ask for
# volumes, still starts at boot. Wine's HID and USB buses, which no job here has a use for, are
# root devices whose drivers start at boot whatever their services' start types say: the
# prefix holds no such devices.
services='HKLM\System\CurrentControlSet\Services'
on_demand=(Eventlog PlugPlay NDIS nsiproxy)
run_services='HKLM\Software\Microsoft\Windows\CurrentVersion\RunServices'
root_devices='HKLM\System\CurrentControlSet\Enum\ROOT\WINE'
boot_for_jobs() {
    local s done=1
    for s in "${on_demand[@]}"; do
        "${wine[@]}" reg add "$services\\$s" /v Start /t REG_DWORD /d 3 /f >/dev/null 2>&1 || done=0
    done
    "${wine[@]}" reg add "$run_services" /v Desktop /d 'C:\windows\system32\explorer.exe /desktop' \
        /f >/dev/null 2>&1 || done=0
    # Gone already when an earlier run took them away.
    for s in WINEBUS WINEUSB; do
        "${wine[@]}" reg delete "$root_devices\\$s" /f >/dev/null 2>&1 || true
    done
    if [ "$done" = 1 ]; then
        touch "$WINEPREFIX/.tavrin-batch-boot"
    else
        echo "wine-run.sh: could not set up wine's boot in $WINEPREFIX: jobs start slower" >&2
    fi
}

mkdir -p "$WINEPREFIX"
# A marker file for each step, checked without starting wine: a prefix made by an earlier
# build gets the steps it lacks on its next run.
if [ ! -f "$WINEPREFIX/.tavrin-ready" ] || [ ! -f "$WINEPREFIX/.tavrin-no-debugger" ] ||
    [ ! -f "$WINEPREFIX/.tavrin-batch-boot" ]; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.tavrin-ready" ]; then
            "${wine[@]}" wineboot --init >/dev/null 2>&1 || true
            "${wine[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
            no_debugger
            boot_for_jobs
            "$wineserver" -w
            touch "$WINEPREFIX/.tavrin-ready"
        else
            # The server writes the registry out later; the running server already has it. The
            # boot's settings count from the next start of the server.
            [ -f "$WINEPREFIX/.tavrin-no-debugger" ] || no_debugger
            [ -f "$WINEPREFIX/.tavrin-batch-boot" ] || boot_for_jobs
        fi
    ) 9>"$WINEPREFIX.lock"
fi

# Wine's common file dialogs report the unix root's missing volume label on every use: that
# line alone is dropped. Every other line passes as it is, whatever bytes it holds (grep left to
# itself takes a line that is not valid in the locale for binary and prints only that a binary
# file matched).
exec 2> >(LC_ALL=C grep -a --line-buffered -v -F 'FS volume label and serial are not available' >&2)
exec "${wine[@]}" "$exe" "$@"
