#!/usr/bin/env bash
# Makes the files the command-line tests run on, afresh, in the folder given:
#   make_fixtures.sh FOLDER EXAMPLES_DIR UVW_CORPUS_DIR
set -euo pipefail
dir=$1 examples=$2 corpus=$3
rm -rf "$dir"
mkdir -p "$dir/folder" "$dir/folder.uvw" "$dir/with space" "$dir/żółć"
cd "$dir"
cp "$examples/cylinder.obj" model.obj
cp "$examples/cylinder_unwrapped.obj" unwrapped.obj
cp "$corpus/quad_grid.uvw" mapping.uvw
cp "$corpus/quad_grid.uvw" existing.uvw
cp "$corpus/vertices_no_faces.uvw" no_faces.uvw
ln -s model.obj link.obj
cp model.obj "with space/model copy.obj"
cp model.obj "żółć/modèle.obj"
cp mapping.uvw "żółć/mapa.uvw"
: > empty.obj
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\np 1 2 3\nl 1 2\n' > points.obj
# Bytes that are not text: every byte value, twice, in a fixed order.
for round in 1 2; do for i in $(seq 0 255); do printf "\\$(printf '%03o' $(((i * 73 + round) % 256)))"; done; done > random.obj
cp mapping.uvw uvw_as_model.obj
# Plug-in folders with files that no host can load: text, a 32-bit DLL's headers, and the
# headers of a 64-bit DLL with nothing behind them.
mkdir -p bad_plugins
echo "not a library" > bad_plugins/text.dlo
pe_headers() {  # MACHINE CHARACTERISTICS, as octal escapes of their little-endian bytes
    printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000PE\000\000'
    printf "$1"; head -c 16 /dev/zero; printf "$2"
}
pe_headers '\114\001' '\002\041' > bad_plugins/x86.dlm
pe_headers '\144\206' '\042\040' > bad_plugins/truncated.dlo
# Files of the user's beside the pictures the tests write.
echo "mine" > mine.png.part
echo "mine" > mine_rollout.png.partial
