#!/usr/bin/env bash
# Builds the web page into build-web/site/: the page's HTML, CSS and JavaScript, the demo and
# its emulated PC in WebAssembly (Debian's Emscripten, nothing downloaded), and the seven data
# files made by the native content builder.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
source "$top/scripts/install_packages.sh"
install_missing_packages emscripten node-acorn

# The native build makes the data files and the text-mode font's source.
source "$top/scripts/setup.sh"
native="${PELOMAR_BUILD_DIR:-$top/build}"
web="${PELOMAR_WEB_BUILD_DIR:-$top/build-web}"

# Emscripten's optimizer needs the acorn parser, which Debian keeps in its Node modules folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$top/web/wasm" -B "$web/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELOMAR_TEXT_FONT_SOURCE="$native/pc/text_font_data.cpp" >/dev/null
cmake --build "$web/wasm" -j "$(nproc)"

# Everything but the page and its service worker goes into a folder named by a hash of its
# contents, so that a new build never meets files of an old one in a cache; index.html
# points at it with its <base>, the service worker lists its files.
site="$web/site"
rm -rf "$site"
files="$site/files"
mkdir -p "$files/data"
cp "$top"/web/pelomar.css "$files/"
for script in "$top"/web/*.js; do
    [ "$(basename "$script")" = service_worker.js ] || cp "$script" "$files/"
done
cp "$web/wasm/pelomar_core.js" "$web/wasm/pelomar_core.wasm" "$web/wasm/data_files.js" "$files/"
cp "$native"/data/* "$files/data/"
hash=$(cd "$files" && find . -type f | LC_ALL=C sort | xargs sha256sum | sha256sum | cut -c1-12)
assets="v-$hash"
mv "$files" "$site/$assets"
list=$(cd "$site/$assets" && find . -type f | LC_ALL=C sort | sed 's|^\./||' |
       python3 -c 'import json, sys; print(json.dumps(sys.stdin.read().split()))')
sed "s|@ASSETS@|$assets|" "$top/web/index.html" >"$site/index.html"
sed -e "s|@ASSETS@|$assets|" -e 's|\["@FILES@"\]|'"$list"'|' "$top/web/service_worker.js" \
    >"$site/service_worker.js"

bytes=$(du -sb "$site" | cut -f1)
limit=$((4 * 1024 * 1024))
echo "Web page in $site: $bytes bytes"
if [ "$bytes" -ge "$limit" ]; then
    echo "web/build.sh: the site has grown to $bytes bytes, over its limit of $limit" >&2
    exit 1
fi
