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

mkdir -p "$WINEPREFIX"
# A marker file for each step, checked without starting wine: a prefix made by an earlier
# build gets the steps it lacks on its next run.
if [ ! -f "$WINEPREFIX/.tavrin-ready" ] || [ ! -f "$WINEPREFIX/.tavrin-no-debugger" ]; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.tavrin-ready" ]; then
            "${wine[@]}" wineboot --init >/dev/null 2>&1 || true
            "${wine[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
            no_debugger
            "$wineserver" -w
            touch "$WINEPREFIX/.tavrin-ready"
        elif [ ! -f "$WINEPREFIX/.tavrin-no-debugger" ]; then
            # The server writes the registry out later; the running server already has it.
            no_debugger
        fi
    ) 9>"$WINEPREFIX.lock"
fi

# Wine's common file dialogs report the unix root's missing volume label on every use: that
# line alone is dropped. Every other line passes as it is, whatever bytes it holds (grep left to
# itself takes a line that is not valid in the locale for binary and prints only that a binary
# file matched).
exec 2> >(LC_ALL=C grep -a --line-buffered -v -F 'FS volume label and serial are not available' >&2)
exec "${wine[@]}" "$exe" "$@"
