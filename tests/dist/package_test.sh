#!/usr/bin/env bash
# Builds the Debian package with CPack and checks what it holds and what it asks for.
# Usage: package_test.sh BUILD_DIR; exits 77 (skipped) without dpkg-dev's dpkg-shlibdeps.
set -euo pipefail
build="$1"
command -v dpkg-shlibdeps >/dev/null && command -v dpkg-deb >/dev/null ||
    { echo "dpkg-dev is not installed"; exit 77; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >/dev/null
debs=("$tmp"/pelomar_*.deb)
[ -f "${debs[0]}" ] || { echo "no pelomar_*.deb was made"; exit 1; }
deb="${debs[0]}"

fail() { echo "$1"; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libsdl2-2.0-0 libpng16-16 libfreetype6 libstdc++6; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == *ffmpeg* ]] || fail "ffmpeg is not recommended"

contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/pelomar ./usr/bin/pelomar-content ./usr/share/pelomar/data/Pelomar.004 \
         ./usr/share/man/man1/pelomar.1.gz ./usr/share/applications/pelomar.desktop \
         ./usr/share/icons/hicolor/256x256/apps/pelomar.png \
         ./usr/share/metainfo/org.pelomar.pelomar.metainfo.xml ./usr/share/doc/pelomar/copyright; do
    grep -qF " $f" <<<"$contents" || fail "the package lacks $f"
done
# Files belong to root, and nothing lies outside /usr.
if grep -v ' root/root ' <<<"$contents"; then fail "files not owned by root"; fi
if awk '{print $6}' <<<"$contents" | grep -v '^\./usr/'; then fail "files outside /usr"; fi

# The packaged programs are stripped and still run from the unpacked tree.
dpkg-deb -x "$deb" "$tmp/root"
file "$tmp/root/usr/bin/pelomar" | grep -q ', stripped' || fail "pelomar is not stripped"
cd "$tmp"
"$tmp/root/usr/bin/pelomar" --headless --keys 1 --stop-after 10 >/dev/null
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
