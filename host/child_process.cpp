#include "host/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace pelomar::host {

namespace {

constexpr std::size_t kept_error_bytes = 4096;

}  // namespace

std::filesystem::path find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, colon - start);
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = colon + 1;
    }
    return {};
}

std::vector<pid_t> own_children() {
    std::vector<pid_t> children;
    const pid_t self = getpid();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "PID (NAME) STATE PPID ...", where NAME may hold blanks and parentheses.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t name_end = line.rfind(')');
        if (name_end == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(name_end + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == self) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        wait();
    }
}

std::string ChildProcess::start(const std::filesystem::path& program,
                                const std::vector<std::string>& args, int input_count) {
    std::vector<int> child_ends;
    auto close_all = [&] {
        for (int fd : child_ends) {
            close(fd);
        }
    };
    for (int i = 0; i < input_count; ++i) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            close_all();
            return std::string("cannot start ") + program.filename().string() + ": " +
                   std::strerror(errno);
        }
        child_ends.push_back(fds[0]);
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        inputs_.push_back(fds[1]);
    }
    int error_fds[2];
    if (pipe2(error_fds, O_CLOEXEC) != 0) {
        close_all();
        return std::string("cannot start ") + program.filename().string() + ": " +
               std::strerror(errno);
    }
    error_pipe_ = error_fds[0];
    fcntl(error_pipe_, F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input first and standard error next, so that descriptors 3 and up, taken
    // last, cannot be overwritten by them.
    posix_spawn_file_actions_adddup2(&actions, child_ends[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error_fds[1], STDERR_FILENO);
    for (int i = 1; i < input_count; ++i) {
        posix_spawn_file_actions_adddup2(&actions, child_ends[i], 2 + i);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> storage = args;
    storage.insert(storage.begin(), program.string());
    std::vector<char*> argv;
    for (std::string& a : storage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const int error =
        posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close_all();
    close(error_fds[1]);
    if (error != 0) {
        pid_ = -1;
        return std::string("cannot start ") + program.string() + ": " + std::strerror(error);
    }
    return {};
}

void ChildProcess::close_input(int i) {
    if (inputs_.at(i) >= 0) {
        close(inputs_[i]);
        inputs_[i] = -1;
    }
}

void ChildProcess::read_errors() {
    if (error_pipe_ < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(error_pipe_, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = kept_error_bytes - std::min(kept_error_bytes, errors_.size());
            errors_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            close(error_pipe_);
            error_pipe_ = -1;
        }
        return;
    }
}

bool ChildProcess::ended() {
    if (pid_ <= 0) {
        return true;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exit_ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        read_errors();
        return true;
    }
    return false;
}

void ChildProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
}

bool ChildProcess::wait() {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        close_input(static_cast<int>(i));
    }
    if (pid_ > 0) {
        int status = 0;
        // Its standard error is drained meanwhile, so that it never stops on a full pipe.
        for (;;) {
            read_errors();
            const pid_t r = waitpid(pid_, &status, error_pipe_ >= 0 ? WNOHANG : 0);
            if (r == pid_) {
                break;
            }
            if (r < 0 && errno != EINTR) {
                status = -1;
                break;
            }
            if (r == 0) {
                usleep(10'000);
            }
        }
        exit_ok_ = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
    }
    read_errors();
    if (error_pipe_ >= 0) {
        close(error_pipe_);
        error_pipe_ = -1;
    }
    return exit_ok_;
}

}  // namespace pelomar::host
