#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the Windows tree, and runs the main job or the tests.
#   ./build.sh main    the main job: the example data through the host and both plug-ins
#   ./build.sh test    every test, under wine, in the release and then the debug build
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    cmake ninja-build
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64
    googletest
    libfast-float-dev libstb-dev libcli11-dev nlohmann-json3-dev libtinygltf-dev
    clang libclang-rt-14-dev clang-format-14
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The archive that serves a binary package, as the machine's package sources name it.
archive_of() {
    local uri
    uri=$(apt-cache madison "$1" 2>/dev/null | awk -F'|' 'NR == 1 { split($3, f, " "); print f[1] }')
    [ -n "$uri" ] && echo "${uri%/}"
}

# The machine's own entries for an archive, as source entries: its enabled deb822 stanzas
# (.sources) and its one-line entries (.list), each copied with its type changed to deb-src.
source_stanzas_of() {
    local files=()
    for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && files+=("$f"); done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v uri="$1" '
        BEGIN { RS = ""; FS = "\n" }
        {
            types = ""; uris = ""; enabled = 1; kept = ""
            for (i = 1; i <= NF; i++) {
                line = $i
                if (line ~ /^#/) continue
                if (line ~ /^[ \t]/) { kept = kept line "\n"; continue }
                key = tolower(substr(line, 1, index(line, ":") - 1))
                value = substr(line, index(line, ":") + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (key == "types") { types = value; continue }
                if (key == "uris") uris = value
                if (key == "enabled" && tolower(value) == "no") enabled = 0
                kept = kept line "\n"
            }
            if (!enabled || (" " types " ") !~ / deb /) next
            n = split(uris, u, /[ \t]+/)
            for (k = 1; k <= n; k++) {
                sub(/\/$/, "", u[k])
                if (u[k] == uri) { printf "Types: deb-src\n%s\n", kept; next }
            }
        }' "${files[@]}"
}

source_lines_of() {
    local files=()
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && files+=("$f"); done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v uri="$1" '
        $1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
            u = $i
            sub(/\/$/, "", u)
            if (u == uri) { sub(/^deb/, "deb-src"); print }
        }' "${files[@]}"
}

# Google Benchmark for Windows is built from Debian's source package, unpacked into the build
# tree. When the machine has no source entries, the build adds them, taken from the machine's
# own entries for the archive that serves the library (tavrin-deb-src.* in
# /etc/apt/sources.list.d); it names no server of its own. Without them the benchmarks are left
# out of the build; the tests do not need them.
fetch_benchmark_sources() {
    local dest=build/windows/third_party/benchmark
    [ -f "$dest/CMakeLists.txt" ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        local archive stanzas lines
        archive=$(archive_of libbenchmark-dev) ||
            { "${sudo[@]}" apt-get update -qq; archive=$(archive_of libbenchmark-dev) || true; }
        if [ -n "$archive" ]; then
            stanzas=$(source_stanzas_of "$archive")
            lines=$(source_lines_of "$archive")
            [ -z "$stanzas" ] || printf '%s\n' "$stanzas" |
                "${sudo[@]}" tee /etc/apt/sources.list.d/tavrin-deb-src.sources >/dev/null
            [ -z "$lines" ] || printf '%s\n' "$lines" |
                "${sudo[@]}" tee /etc/apt/sources.list.d/tavrin-deb-src.list >/dev/null
            [ -z "$stanzas$lines" ] || "${sudo[@]}" apt-get update -qq
        fi
    fi
    local tmp
    tmp=$(mktemp -d)
    if (cd "$tmp" && apt-get source --download-only -qq benchmark >/dev/null 2>&1); then
        mkdir -p "$dest"
        tar -xzf "$tmp"/benchmark_*.orig.tar.gz -C "$dest" --strip-components=1
    else
        echo "warning: Google Benchmark sources could not be fetched (no source entry for its" \
            "archive in the machine's package sources); building without benchmarks" >&2
    fi
    rm -rf "$tmp"
}

build() {
    fetch_benchmark_sources
    cmake --preset windows >/dev/null
    cmake --build --preset windows
}

# The example cylinder mapped as a person would do it in the host (examples/main_job.tvs): a frame
# made by a drag, picks through the rollouts, the mapping saved and loaded back, the scene saved
# and opened again, pictures of the views and rollouts; the results and a page about them in out/.
main_job() {
    local host=(cmake/wine-run.sh build/windows/bin/host.exe)
    mkdir -p out
    # The Save dialog would ask before replacing the mapping of an earlier run.
    rm -f out/cylinder.uvw
    "${host[@]}" plugins
    "${host[@]}" run examples/main_job.tvs
    cp examples/index.html out/index.html
    echo "results in out/: index.html, cylinder_mapped.obj, cylinder.uvw, cylinder.tvscene," \
        "top_view.png, persp_view.png, frame_rollout.png, modifier_rollout.png"
}

# Makes a build tree's wine prefix, and lets its first start settle, before tests run in it: a
# fresh prefix made while several tests start at once held some of them up past their time
# limit under load.
wineserver_in() {
    WINEPREFIX=$PWD/$1/wineprefix "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" "${@:2}"
}

# Makes the build tree's prefix and lets its first start settle, then keeps its server up with
# wine's services started: a test suite that starts them cold, every test at once, held tests
# for tens of seconds and once past their time limit.
ready_prefix() {
    cmake/wine-run.sh "$1/bin/host.exe" --help >/dev/null 2>&1 || true
    wineserver_in "$1" -w
    wineserver_in "$1" -p 300
    cmake/wine-run.sh "$1/bin/host.exe" --help >/dev/null 2>&1 || true
}

case "${1:-}" in
    main)
        install_missing
        build
        main_job
        ;;
    test)
        # The optimised build first, then the unoptimised one with assertions: undefined
        # behaviour shows up as a difference between the two.
        install_missing
        build
        failed=0
        ready_prefix build/windows
        ctest --preset windows || failed=1
        wineserver_in build/windows -k || true
        cmake --preset windows-debug >/dev/null
        cmake --build --preset windows-debug
        ready_prefix build/windows-debug
        ctest --preset windows-debug || failed=1
        wineserver_in build/windows-debug -k || true
        exit "$failed"
        ;;
    *)
        echo "usage: $0 main|test" >&2
        exit 2
        ;;
esac
