#pragma once

// The terminal as the emulated DOS uses it: its console output goes to standard output
// byte for byte, its error output to standard error. On a terminal, where both meet on one
// screen, an error line and the shell's prompt after the run start on a line of their own,
// even though the demo's own text ends without a line break; redirected output is left
// exactly as the demo wrote it.

#include <ostream>
#include <streambuf>

namespace pelomar::host {

class Console {
public:
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();

    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

private:
    class Buffer final : public std::streambuf {
    public:
        Buffer(Console& console, std::ostream& target, bool is_error)
            : console_(console), target_(target), is_error_(is_error) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        Console& console_;
        std::ostream& target_;
        bool is_error_;
    };

    void before_error();
    void end_line_on_terminal();

    bool shared_screen_;         // standard output and standard error are one terminal
    bool at_line_start_ = true;  // the last byte to standard output was a line feed
    Buffer out_buffer_;
    Buffer err_buffer_;
    std::ostream out_;
    std::ostream err_;
};

}  // namespace pelomar::host
