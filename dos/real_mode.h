#pragma once

// The processor, the BIOS and DOS as a real-mode program reaches them: port instructions,
// far memory through FS (which the compiled code never uses), and software interrupts. The
// compiled code keeps DS = ES = SS = the program's segment; every wrapper here that must
// change one of them puts it back before it returns.

#include <cstdint>

namespace pelomar::dos {

// A real-mode address as the vector table and DOS hold it.
struct FarPointer {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;
    bool operator==(const FarPointer&) const = default;
};

inline std::uint8_t in_port(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void out_port(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

inline void disable_interrupts() {
    asm volatile("cli" : : : "memory");
}

inline void enable_interrupts() {
    asm volatile("sti" : : : "memory");
}

inline std::uint16_t code_segment() {
    std::uint16_t segment;
    asm("movw %%cs, %w0" : "=r"(segment));
    return segment;
}

// The offset is at most FFFFh: the access never leaves the segment.
inline std::uint8_t read_far(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %b0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}

inline void write_far(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset)), "q"(value)
                 : "memory");
}

// `count` bytes of `value` from segment:offset on; DI counts in 16 bits, so the offset
// wraps within the segment.
inline void fill_far(std::uint16_t segment, std::uint16_t offset, std::uint8_t value,
                     std::uint16_t count) {
    std::uint32_t di = offset;
    std::uint32_t cx = count;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w2, %%es\n\t"
        "rep stosb\n\t"
        "popw %%es"
        : "+D"(di), "+c"(cx)
        : "r"(segment), "a"(value)
        : "memory");
}

// --- BIOS.

// INT 10h, AH = 00h. Some video BIOSes do not keep BP and the index registers.
inline void bios_set_video_mode(std::uint8_t mode) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 :
                 : "a"(static_cast<std::uint32_t>(mode))
                 : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
}

// INT 10h, AH = 12h, BL = 36h: video refresh off (AL = 1) or on (AL = 0).
inline void bios_set_video_refresh(bool on) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 :
                 : "a"(on ? 0x1200u : 0x1201u), "b"(0x36u)
                 : "ecx", "edx", "esi", "edi", "memory", "cc");
}

// INT 16h, AH = 01h: whether a key waits in the BIOS buffer.
inline bool bios_key_waiting() {
    std::uint8_t none;
    asm volatile("int $0x16\n\tsetz %0" : "=qm"(none) : "a"(0x0100u) : "cc");
    return none == 0;
}

// INT 16h, AH = 00h: the next key (scan code in the high byte, character in the low).
inline std::uint16_t bios_read_key() {
    std::uint32_t key;
    asm volatile("int $0x16" : "=a"(key) : "a"(0u) : "cc");
    return static_cast<std::uint16_t>(key);
}

// --- DOS (INT 21h). Where DOS reports failure by the carry flag, `failed` tells it and the
// result is the DOS error code.

// AH = 09h: prints up to the "$".
inline void dos_print_dollar(const char* text) {
    asm volatile("int $0x21" : : "a"(0x0900u), "d"(text) : "memory", "cc");
}

// AH = 07h: waits for a key; no echo, no Ctrl-C test.
inline std::uint8_t dos_read_key() {
    std::uint32_t ax;
    asm volatile("int $0x21" : "=a"(ax) : "a"(0x0700u) : "memory", "cc");
    return static_cast<std::uint8_t>(ax);
}

// AH = 3Dh, AL = 00h: opens an ASCIIZ name read only; the handle.
inline std::uint16_t dos_open_read_only(const char* name, bool& failed) {
    std::uint32_t ax;
    bool carry;
    asm volatile("int $0x21" : "=a"(ax), "=@ccc"(carry) : "a"(0x3D00u), "d"(name) : "memory");
    failed = carry;
    return static_cast<std::uint16_t>(ax);
}

// AH = 3Ch: creates (or empties) a file with no attributes; the handle.
inline std::uint16_t dos_create(const char* name, bool& failed) {
    std::uint32_t ax;
    bool carry;
    asm volatile("int $0x21"
                 : "=a"(ax), "=@ccc"(carry)
                 : "a"(0x3C00u), "c"(0u), "d"(name)
                 : "memory");
    failed = carry;
    return static_cast<std::uint16_t>(ax);
}

// AH = 3Fh: reads up to `count` bytes to segment:offset; the count read.
inline std::uint16_t dos_read(std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
                              std::uint16_t count, bool& failed) {
    std::uint32_t ax;
    bool carry;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w3, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        : "=a"(ax), "=@ccc"(carry)
        : "a"(0x3F00u), "r"(segment), "b"(static_cast<std::uint32_t>(handle)),
          "c"(static_cast<std::uint32_t>(count)), "d"(static_cast<std::uint32_t>(offset))
        : "memory");
    failed = carry;
    return static_cast<std::uint16_t>(ax);
}

// AH = 40h: writes `count` bytes from our segment; the count written.
inline std::uint16_t dos_write(std::uint16_t handle, const char* data, std::uint16_t count,
                               bool& failed) {
    std::uint32_t ax;
    bool carry;
    asm volatile("int $0x21"
                 : "=a"(ax), "=@ccc"(carry)
                 : "a"(0x4000u), "b"(static_cast<std::uint32_t>(handle)),
                   "c"(static_cast<std::uint32_t>(count)), "d"(data)
                 : "memory");
    failed = carry;
    return static_cast<std::uint16_t>(ax);
}

// AH = 42h: moves the file position (AL = method) by a signed distance; the new position.
inline std::uint32_t dos_seek(std::uint16_t handle, std::uint8_t method, std::int32_t distance,
                              bool& failed) {
    std::uint32_t ax;
    std::uint32_t dx = static_cast<std::uint16_t>(distance);
    bool carry;
    const std::uint32_t cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(distance) >> 16);
    asm volatile("int $0x21"
                 : "=a"(ax), "+d"(dx), "=@ccc"(carry)
                 : "a"(0x4200u | method), "b"(static_cast<std::uint32_t>(handle)), "c"(cx)
                 : "memory");
    failed = carry;
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(dx)) << 16) |
           static_cast<std::uint16_t>(ax);
}

// AH = 3Eh.
inline void dos_close(std::uint16_t handle) {
    asm volatile("int $0x21"
                 :
                 : "a"(0x3E00u), "b"(static_cast<std::uint32_t>(handle))
                 : "memory", "cc");
}

// AH = 35h: the vector's handler, returned in ES:BX.
inline FarPointer dos_get_vector(std::uint8_t vector) {
    std::uint32_t bx;
    std::uint16_t segment;
    asm volatile(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %w1\n\t"
        "popw %%es"
        : "=b"(bx), "=r"(segment)
        : "a"(0x3500u | vector)
        : "memory", "cc");
    return {static_cast<std::uint16_t>(bx), segment};
}

// AH = 25h: sets the vector's handler from DS:DX.
inline void dos_set_vector(std::uint8_t vector, FarPointer handler) {
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w1, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"(0x2500u | vector), "r"(handler.segment),
          "d"(static_cast<std::uint32_t>(handler.offset))
        : "memory", "cc");
}

// AH = 4Ch.
[[noreturn]] inline void dos_exit(std::uint8_t code) {
    asm volatile("int $0x21" : : "a"(0x4C00u | code) : "memory");
    __builtin_unreachable();
}

}  // namespace pelomar::dos
