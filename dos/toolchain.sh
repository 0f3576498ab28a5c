# The compiler, assembler and linker settings of the DOS build, for dos/build.sh and the tests
# that check what they make. Code for real mode on a 386: gcc's -m16 (32-bit operations with
# size prefixes), freestanding, with no exceptions, RTTI or thread-safe statics.
dos_top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dos_cxxflags=(-m16 -march=i386 -std=c++20 -Os -ffreestanding -fno-exceptions -fno-rtti
              -fno-pic -fno-pie -fno-threadsafe-statics -fno-asynchronous-unwind-tables
              -fno-stack-protector -fno-delete-null-pointer-checks -ffunction-sections
              -fdata-sections -mno-sse -mno-mmx -mno-80387 -Wall -Wextra -Wpedantic -Wshadow -Werror
              # An address of 64 KiB or more is cut to 16 bits with only a warning
              # ("shortened"): every far access must go through a segment register instead.
              -Wa,--fatal-warnings
              -I"$dos_top")

# dos_compile SOURCE OBJECT
dos_compile() {
    g++ "${dos_cxxflags[@]}" -c "$1" -o "$2"
}

# dos_assemble SOURCE OBJECT
dos_assemble() {
    nasm -f elf32 -w+error -o "$2" "$1"
}

# dos_link PROGRAM OBJECT...: a .COM, with the unused sections dropped.
dos_link() {
    local program="$1"
    shift
    ld -m elf_i386 -T "$dos_top/dos/com.ld" --gc-sections --fatal-warnings \
        -Map="${program%.*}.map" -o "$program" "$@"
}
