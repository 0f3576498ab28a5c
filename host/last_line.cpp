#include "host/last_line.h"

namespace pelomar::host {

std::string LastLine::line() const {
    std::string text = current_.empty() ? complete_ : current_;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    return text;
}

void LastLine::keep(char c) {
    if (c == '\n') {
        if (!current_.empty()) {
            complete_.swap(current_);
            current_.clear();
        }
    } else {
        current_ += c;
    }
}

LastLine::int_type LastLine::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    keep(traits_type::to_char_type(c));
    target_.put(traits_type::to_char_type(c));
    return target_ ? c : traits_type::eof();
}

std::streamsize LastLine::xsputn(const char* s, std::streamsize n) {
    for (std::streamsize i = 0; i < n; ++i) {
        keep(s[i]);
    }
    target_.write(s, n);
    return target_ ? n : 0;
}

int LastLine::sync() {
    target_.flush();
    return target_ ? 0 : -1;
}

}  // namespace pelomar::host
