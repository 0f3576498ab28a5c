#pragma once

// Runs the pelomar program as users do and gathers what it says.

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace pelomar::test {

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `prefix` goes before the program (e.g. "env VAR=1" or "cd DIR &&").
inline Result run_pelomar(const std::string& args, const TempDir& dir,
                          const std::string& prefix = "") {
    const std::string out = (dir.path() / "stdout.txt").string();
    const std::string err = (dir.path() / "stderr.txt").string();
    const std::string command = prefix + " " + std::string(PELOMAR_BINARY) + " " + args + " >" +
                                out + " 2>" + err + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// Runs the program with standard error on a terminal of its own, as on a user's terminal,
// and standard output going nowhere; `err` is what the terminal received.
inline Result run_pelomar_on_terminal(std::vector<std::string> args) {
    int terminal = -1;
    int program_side = -1;
    if (openpty(&terminal, &program_side, nullptr, nullptr, nullptr) != 0) {
        return {-1, "", "openpty failed"};
    }
    args.insert(args.begin(), PELOMAR_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_RDWR);
        dup2(nowhere, STDIN_FILENO);
        dup2(nowhere, STDOUT_FILENO);
        dup2(program_side, STDERR_FILENO);
        execv(PELOMAR_BINARY, argv.data());
        _exit(127);
    }
    close(program_side);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // The read fails (EIO) once the program's side is closed, as the program ends.
    while ((n = read(terminal, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(terminal);
    int raw = 0;
    waitpid(child, &raw, 0);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", text};
}

// The standard output of a shell command.
inline std::string output_of(const std::string& command) {
    std::string text;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
            text.append(buffer, n);
        }
        pclose(p);
    }
    return text;
}

inline bool have_ffmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") ==
           0;
}

}  // namespace pelomar::test
