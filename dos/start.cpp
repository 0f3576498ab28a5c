#include "dos/start.h"

#include "dos/real_mode.h"

extern "C" {
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
}

namespace pelomar::dos {

namespace {
// In the program segment prefix, at offset 0 of the program's own segment.
constexpr std::uint16_t tail_length_offset = 0x80;
constexpr std::uint16_t tail_text_offset = 0x81;
constexpr unsigned longest_tail = 127;
char tail_text[longest_tail];
}  // namespace

void run_static_constructors() {
    for (Constructor* c = __init_array_start; c != __init_array_end; ++c) {
        (*c)();
    }
}

CommandTail command_tail() {
    const std::uint16_t psp = code_segment();
    unsigned length = read_far(psp, tail_length_offset);
    if (length > longest_tail) {
        length = longest_tail;
    }
    for (unsigned i = 0; i < length; ++i) {
        tail_text[i] =
            static_cast<char>(read_far(psp, static_cast<std::uint16_t>(tail_text_offset + i)));
    }
    return {tail_text, length};
}

}  // namespace pelomar::dos
