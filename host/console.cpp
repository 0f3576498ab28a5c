#include "host/console.h"

#include <unistd.h>

#include <iostream>

namespace pelomar::host {

Console::Console()
    : shared_screen_(isatty(STDOUT_FILENO) != 0 && isatty(STDERR_FILENO) != 0),
      out_buffer_(*this, std::cout, false),
      err_buffer_(*this, std::cerr, true),
      out_(&out_buffer_),
      err_(&err_buffer_) {}

Console::~Console() {
    out_.flush();
    end_line_on_terminal();
    std::cout.flush();
}

void Console::end_line_on_terminal() {
    if (shared_screen_ && !at_line_start_) {
        std::cout << '\n';
        std::cout.flush();
        at_line_start_ = true;
    }
}

void Console::before_error() {
    end_line_on_terminal();
}

Console::Buffer::int_type Console::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize Console::Buffer::xsputn(const char* s, std::streamsize n) {
    if (n <= 0) {
        return 0;
    }
    if (is_error_) {
        console_.before_error();
    } else {
        console_.at_line_start_ = s[n - 1] == '\n';
    }
    target_.write(s, n);
    target_.flush();
    return target_ ? n : 0;
}

int Console::Buffer::sync() {
    return target_.flush() ? 0 : -1;
}

}  // namespace pelomar::host
