#pragma once

// What start.asm leaves to C++.

namespace pelomar::dos {

// Runs the constructors of static objects, in link order; start.asm calls dos_main first.
void run_static_constructors();

// The program's command tail, from the program segment prefix: its length (0-127) and its
// text, which follows the program name after a blank and ends with a carriage return.
struct CommandTail {
    const char* text;
    unsigned length;
};
CommandTail command_tail();

}  // namespace pelomar::dos
