#!/usr/bin/env bash
# The DOS build refuses code that reaches a fixed address of 64 KiB or more without a
# segment register: the assembler would cut the address to 16 bits, which DOSBox forgives
# and a real 386 does not. The same access below 64 KiB builds.
set -euo pipefail
source "$(dirname "$0")/../../dos/toolchain.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
access() {
    printf 'void poke() { *reinterpret_cast<volatile unsigned char*>(%s) = 1; }\n' "$1" > "$work/poke.cpp"
    dos_compile "$work/poke.cpp" "$work/poke.o" > "$work/log" 2>&1
}
if ! access 0x1234; then
    echo "an access below 64 KiB does not build:"; cat "$work/log"; exit 1
fi
if access 0x12345; then
    echo "an access at 0x12345 built: the assembler's shortened address went through"; exit 1
fi
if ! grep -q "shortened" "$work/log"; then
    echo "the access at 0x12345 failed, but not for its shortened address:"; cat "$work/log"; exit 1
fi
echo "an address of 64 KiB or more fails the build: $(grep -m1 shortened "$work/log")"
