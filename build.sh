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
    libtinyobjloader-dev libstb-dev libcli11-dev nlohmann-json3-dev
    clang libclang-rt-14-dev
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

# Google Benchmark for Windows is built from Debian's source package, unpacked into the build
# tree. Without it the benchmarks are left out of the build; the tests do not need them.
fetch_benchmark_sources() {
    local dest=build/windows/third_party/benchmark
    [ -f "$dest/CMakeLists.txt" ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        local codename
        codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$codename" | "${sudo[@]}" tee /etc/apt/sources.list.d/tavrin-deb-src.sources >/dev/null
        "${sudo[@]}" apt-get update -qq
    fi
    local tmp
    tmp=$(mktemp -d)
    if (cd "$tmp" && apt-get source --download-only -qq benchmark >/dev/null 2>&1); then
        mkdir -p "$dest"
        tar -xzf "$tmp"/benchmark_*.orig.tar.gz -C "$dest" --strip-components=1
    else
        echo "warning: Google Benchmark sources could not be fetched; building without benchmarks" >&2
    fi
    rm -rf "$tmp"
}

build() {
    fetch_benchmark_sources
    cmake --preset windows >/dev/null
    cmake --build --preset windows
}

# The example cylinder mapped from its unwrapped copy in a frame; the mapping saved to a UVW file
# through the frame, loaded back into a second frame and used again; the results in out/.
main_job() {
    local host=(cmake/wine-run.sh build/windows/bin/host.exe)
    mkdir -p out
    "${host[@]}" plugins
    "${host[@]}" map --model examples/cylinder.obj --unwrapped examples/cylinder_unwrapped.obj \
        --size 1 1 1 --frame-pos 0.5 0.5 0 --out out/cylinder_mapped.obj --save-uvw out/cylinder.uvw
    "${host[@]}" uvw info out/cylinder.uvw
    "${host[@]}" map --model examples/cylinder.obj --uvw out/cylinder.uvw --size 2 2 1 \
        --out out/cylinder_from_uvw.obj
    "${host[@]}" uvw mesh out/cylinder.uvw --size 2 2 1 --out out/cylinder_layout.obj
    echo "results in out/: cylinder_mapped.obj, cylinder.uvw, cylinder_from_uvw.obj, cylinder_layout.obj"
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
        ctest --preset windows || failed=1
        cmake --preset windows-debug >/dev/null
        cmake --build --preset windows-debug
        ctest --preset windows-debug || failed=1
        exit "$failed"
        ;;
    *)
        echo "usage: $0 main|test" >&2
        exit 2
        ;;
esac
