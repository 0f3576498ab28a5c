#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix, and runs the moved program:
# it must find the data installed beside it, and without that data name where it looked.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/installed" >/dev/null
mv "$tmp/installed" "$tmp/moved"
prefix="$tmp/moved"

for f in bin/pelomar bin/pelomar-content \
         share/pelomar/data/Pelomar.001 share/pelomar/data/PeLomar.002 \
         share/pelomar/data/Pelomar.003 share/pelomar/data/Pelomar.004 \
         share/pelomar/data/Pelomar.005 share/pelomar/data/Pelomar.006 \
         share/pelomar/data/PeLomar.007 share/pelomar/scores/glide.score \
         share/man/man1/pelomar.1.gz share/man/man1/pelomar-content.1.gz \
         share/applications/pelomar.desktop share/metainfo/org.pelomar.pelomar.metainfo.xml \
         share/icons/hicolor/256x256/apps/pelomar.png share/icons/hicolor/64x64/apps/pelomar.png \
         share/doc/pelomar/README.md; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

# From a directory without data files, so that only the program's own location can help.
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
"$prefix/bin/pelomar" --headless --keys 1 --stop-after 30 --screenshot 30:shot.png >/dev/null
[ -s shot.png ] || { echo "the moved program wrote no screenshot"; exit 1; }
"$prefix/bin/pelomar" check "$prefix/share/pelomar/data" >/dev/null

# Without its data the program says where it looked, and fails with status 1.
mv "$prefix/share/pelomar/data" "$tmp/data"
status=0
"$prefix/bin/pelomar" --headless --keys 1 --stop-after 30 >/dev/null 2>err.txt || status=$?
[ "$status" -eq 1 ] || { echo "status $status without data, not 1"; exit 1; }
grep -qF "looked in $prefix/share/pelomar/data and $prefix/data" err.txt ||
    { echo "the error does not name the places looked:"; cat err.txt; exit 1; }

# --data still finds it anywhere.
"$prefix/bin/pelomar" --data "$tmp/data" --headless --keys 1 --stop-after 30 >/dev/null

# The installed tool makes the same seven files again from the installed scores.
"$prefix/bin/pelomar-content" build --scores "$prefix/share/pelomar/scores" "$tmp/rebuilt" \
    >/dev/null
for f in "$tmp"/data/*; do
    cmp -s "$f" "$tmp/rebuilt/$(basename "$f")" ||
        { echo "$(basename "$f") built from the installed scores differs"; exit 1; }
done
echo "installed, moved and run from $prefix"
