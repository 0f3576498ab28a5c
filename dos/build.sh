#!/usr/bin/env bash
# Builds the demo for DOS: build-dos/PELOMAR.COM, the test program build-dos/PELTEST.COM and
# the folder build-dos/pelomar/ to copy to a DOS machine (the program, the seven data files
# and README.TXT). Installs the compiler's 16-bit support and nasm when they are missing; the
# data files come from the native build, which is made first when it is not there.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
source "$top/scripts/install_packages.sh"
install_missing_packages g++ g++-multilib nasm binutils
source "$top/dos/toolchain.sh"

out="${PELOMAR_DOS_BUILD_DIR:-$top/build-dos}"
native="${PELOMAR_BUILD_DIR:-$top/build}"
if [ ! -d "$native/data" ]; then
    (source "$top/scripts/setup.sh" -DPELOMAR_TESTS=OFF -DPELOMAR_BENCHMARKS=OFF)
fi
mkdir -p "$out/obj"

demo_sources=("$top"/driver/*.cpp "$top"/player/*.cpp "$top"/pictures/*.cpp "$top"/scroller/*.cpp
              "$top"/machine/machine.cpp "$top"/machine/data_files.cpp
              "$top"/dos/dos_machine.cpp "$top"/dos/runtime.cpp "$top"/dos/start.cpp)
objects=()
for source in "${demo_sources[@]}" "$top"/freeze/*.cpp "$top"/dos/pelomar_main.cpp "$top"/dos/peltest_main.cpp; do
    object="$out/obj/$(basename "$(dirname "$source")")_$(basename "$source" .cpp).o"
    dos_compile "$source" "$object" &
    objects+=("$object")
done
dos_assemble "$top/dos/start.asm" "$out/obj/start.o" &
wait_all() { local failed=0; for job in $(jobs -p); do wait "$job" || failed=1; done; return $failed; }
wait_all

common=("$out/obj/start.o")
for source in "${demo_sources[@]}"; do
    common+=("$out/obj/$(basename "$(dirname "$source")")_$(basename "$source" .cpp).o")
done
dos_link "$out/PELOMAR.COM" "${common[@]}" "$out/obj/dos_pelomar_main.o"
dos_link "$out/PELTEST.COM" "${common[@]}" "$out/obj/freeze_freezing_machine.o" "$out/obj/dos_peltest_main.o"

# The folder for a DOS machine: 8.3 names in capitals, DOS line ends in the text.
ready="$out/pelomar"
rm -rf "$ready"
mkdir -p "$ready"
cp "$out/PELOMAR.COM" "$ready/"
# The seven names as the demo has them, in machine/data_files.h.
mapfile -t names < <(sed -n 's/^inline constexpr std::string_view [a-z0-9_]* = "\([^"]*\)";$/\1/p' \
                         "$top/machine/data_files.h")
if [ "${#names[@]}" -ne 7 ]; then
    echo "dos/build.sh: found ${#names[@]} data file names in machine/data_files.h, not seven" >&2
    exit 1
fi
for name in "${names[@]}"; do
    cp "$native/data/$name" "$ready/${name^^}"
done
sed 's/$/\r/' "$top/dos/README.TXT" > "$ready/README.TXT"
echo "dos: $(stat -c %s "$out/PELOMAR.COM") bytes in PELOMAR.COM, $(stat -c %s "$out/PELTEST.COM") in PELTEST.COM; ready to copy: $ready"
