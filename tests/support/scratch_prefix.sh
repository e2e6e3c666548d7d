# Sourced by a test script: a scratch prefix made from the registry of prefix $from over its
# drive, as an earlier build left it; WINEPREFIX names it. Whatever still runs in it when the
# script ends was started there, and is ended with it.
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
trap 'WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

mkdir -p "$WINEPREFIX/dosdevices"
cp "$from"/*.reg "$from"/.update-timestamp "$WINEPREFIX/"
ln -s "$from/drive_c" "$WINEPREFIX/drive_c"
ln -s ../drive_c "$WINEPREFIX/dosdevices/c:"
ln -s / "$WINEPREFIX/dosdevices/z:"
touch "$WINEPREFIX/.tavrin-ready"
