// The least run-time that the compiled C++ needs without a C or C++ library: the memory
// functions that the compiler calls, a small heap for the messages the demo builds, and the
// handlers of the language's fatal errors, each of which ends the program cleanly.

#include <cstddef>
#include <cstdint>
#include <new>

#include "dos/dos_machine.h"

namespace {

// `what` is a line of its own, ending in a line feed.
[[noreturn]] void fatal(const char* what) {
    pelomar::dos::the_machine().shut_down(pelomar::dos::exit_internal_error, what);
}

// The heap: blocks taken from the bottom up, each after a header with its size; a block
// freed while it is the top one gives its room back, with every freed block below it. The
// demo allocates only for its messages, which are freed in the reverse order of their
// making, so the heap never grows beyond the longest message's few strings.
constexpr std::size_t heap_bytes = 4096;
alignas(4) unsigned char heap[heap_bytes];
std::size_t heap_top = 0;

struct BlockHeader {
    std::size_t size;  // bytes after the header, a multiple of 4
    bool free;
};
constexpr std::size_t header_bytes = (sizeof(BlockHeader) + 3) & ~std::size_t{3};

BlockHeader* header_of(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - header_bytes);
}

void* allocate(std::size_t size) {
    const std::size_t rounded = (size + 3) & ~std::size_t{3};
    if (rounded < size || rounded > heap_bytes - heap_top - header_bytes ||
        heap_top + header_bytes > heap_bytes) {
        fatal("pelomar: internal error: out of memory\n");
    }
    auto* header = reinterpret_cast<BlockHeader*>(heap + heap_top);
    header->size = rounded;
    header->free = false;
    heap_top += header_bytes + rounded;
    return heap + (heap_top - rounded);
}

// Walks down from the top over the freed blocks. Every block records its size, so the
// walk starts again from the bottom to find the block below.
void release(void* block) {
    if (block == nullptr) {
        return;
    }
    header_of(block)->free = true;
    for (;;) {
        std::size_t at = 0;
        std::size_t last = heap_top;  // start of the top block
        while (at < heap_top) {
            last = at;
            at += header_bytes + reinterpret_cast<BlockHeader*>(heap + at)->size;
        }
        if (last == heap_top || !reinterpret_cast<BlockHeader*>(heap + last)->free) {
            return;
        }
        heap_top = last;
    }
}

}  // namespace

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    while (count-- != 0) {
        *d++ = *s++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    if (d < s) {
        while (count-- != 0) {
            *d++ = *s++;
        }
    } else {
        while (count-- != 0) {
            d[count] = s[count];
        }
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    while (count-- != 0) {
        *d++ = static_cast<unsigned char>(value);
    }
    return destination;
}

int memcmp(const void* a, const void* b, std::size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; count != 0; --count, ++x, ++y) {
        if (*x != *y) {
            return *x < *y ? -1 : 1;
        }
    }
    return 0;
}

void* memchr(const void* data, int value, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; count != 0; --count, ++p) {
        if (*p == static_cast<unsigned char>(value)) {
            return const_cast<unsigned char*>(p);
        }
    }
    return nullptr;
}

std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

[[noreturn]] void abort() {
    fatal("pelomar: internal error: aborted\n");
}

void __cxa_pure_virtual() {
    fatal("pelomar: internal error: pure virtual call\n");
}

// Static objects are never destroyed: the program ends in the DOS terminate service.
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}
void* __dso_handle = nullptr;

}  // extern "C"

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}

// The standard library's reports of misuse, which the demo never commits.
namespace std {
[[noreturn]] void __throw_length_error(const char*) {
    fatal("pelomar: internal error: length error\n");
}
[[noreturn]] void __throw_logic_error(const char*) {
    fatal("pelomar: internal error: logic error\n");
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
    fatal("pelomar: internal error: out of range\n");
}
[[noreturn]] void __throw_bad_alloc() {
    fatal("pelomar: internal error: out of memory\n");
}
[[noreturn]] void __throw_bad_array_new_length() {
    fatal("pelomar: internal error: bad array length\n");
}
[[noreturn]] void __throw_bad_variant_access(const char*) {
    fatal("pelomar: internal error: bad variant access\n");
}
}  // namespace std
