#!/usr/bin/env bash
# Makes the files the scene command-line tests run on, afresh, in the folder given:
#   make_fixtures.sh FOLDER WINE_RUNNER HOST_EXE EXAMPLES_DIR
set -euo pipefail
dir=$1 runner=$2 host=$3 examples=$4
rm -rf "$dir"
mkdir -p "$dir/folder.tvscene"
cd "$dir"
cp "$examples/cylinder.obj" model.obj
printf 'import model.obj model\nsave-scene model.tvscene\n' > save.tvs
"$runner" "$host" run save.tvs > /dev/null
# Sparse files: a valid header followed by 3 GB, and 2 GB of zeros.
head -c 14 model.tvscene > big.tvscene
truncate -s 3G big.tvscene
truncate -s 2G zeros.tvscene
for name in zeros folder fifo; do
    printf 'load-scene %s.tvscene\nscene\n' "$name" > "load_$name.tvs"
done
