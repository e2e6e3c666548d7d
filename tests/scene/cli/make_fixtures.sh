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
# Paths a script verb must refuse before it reads or writes anything.
echo '# the file that was there' > scene
cp scene out
cases=(
    "save_dot:save-scene scene."
    'save_space:save-scene "scene "'
    "save_nul:save-scene nul"
    "save_con:save-scene con"
    "save_com1:save-scene com1.tvscene"
    "save_folder:save-scene folder.tvscene"
    'save_no_folder:save-scene "no such folder/s.tvscene"'
    'save_wildcard:save-scene "s*.tvscene"'
    "load_nul:load-scene nul"
    "load_missing:load-scene missing.tvscene"
    "import_con:import con.obj"
    "import_folder:import folder.tvscene"
    "export_dot:export model out."
    "export_aux:export model aux.obj"
    "view_png_dot:view-png top picture."
    "png_rollout_lpt1:png rollout lpt1.png"
)
for c in "${cases[@]}"; do
    name=${c%%:*} line=${c#*:}
    case $name in
        export_* | view_png_* | png_*) printf 'import model.obj model\n%s\n' "$line" > "$name.tvs" ;;
        *) printf '%s\n' "$line" > "$name.tvs" ;;
    esac
done
