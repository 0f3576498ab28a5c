#pragma once

// Another program run beside ours, fed and heard through pipes: no shell is involved, so
// arguments are taken literally. It runs in a process group of its own, so that a Ctrl-C on
// the terminal reaches only us and we decide how it ends.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelomar::host {

// The program on PATH, or an empty path.
std::filesystem::path find_program(const std::string& name);

// The processes that ours has started and that have not been waited for, as /proc lists them
// now: also those that a library started on its own, such as SDL's for a message box.
std::vector<pid_t> own_children();

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `program` with `args`. `input_count` pipes carry our bytes to it: the first is
    // its standard input, the next its descriptors 3, 4, ...; its standard error comes back
    // through a pipe of its own. Our ends do not block. Returns an error, empty on success.
    std::string start(const std::filesystem::path& program, const std::vector<std::string>& args,
                      int input_count);
    // Our end of input pipe i, or -1 once closed.
    int input(int i) const { return inputs_.at(i); }
    void close_input(int i);
    // Reads what the program has written to its standard error so far (at most the first
    // few kilobytes are kept).
    void read_errors();
    const std::string& errors() const { return errors_; }
    int error_pipe() const { return error_pipe_; }
    // True once the program has ended; `exit_ok` then tells whether it ended with status 0.
    bool ended();
    bool exit_ok() const { return exit_ok_; }
    // Closes every input and waits for the program to end. True when it ended with status 0.
    bool wait();
    // Ends a program that has stopped reading, so that wait() returns.
    void kill();

private:
    pid_t pid_ = -1;
    std::vector<int> inputs_;
    int error_pipe_ = -1;
    std::string errors_;
    bool exit_ok_ = false;
};

}  // namespace pelomar::host
