#pragma once

// A stream buffer that passes every byte on to another stream and keeps the last line written
// through it that is not empty, without its line end: the reason that a failed demo gave last
// on its standard error, for the window to show as well.

#include <ostream>
#include <streambuf>
#include <string>

namespace pelomar::host {

class LastLine final : public std::streambuf {
public:
    explicit LastLine(std::ostream& target) : target_(target) {}
    LastLine(const LastLine&) = delete;
    LastLine& operator=(const LastLine&) = delete;

    // The line begun last, or when none is begun the last complete one; empty before any.
    std::string line() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void keep(char c);

    std::ostream& target_;
    std::string complete_;  // the last line ended by a line feed, blank ones aside
    std::string current_;   // the bytes since
};

}  // namespace pelomar::host
