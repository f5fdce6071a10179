#pragma once

// Runs that a kill test kills, each in a process that starts fresh, without a program start for
// each: the test program is started again once, with a switched-off test as its only test (so
// that no thread of the test's process is missing in it), and that program forks a copy of
// itself for each run the test asks for. A copy of the one-thread program is what a fresh start
// would be, less the start.
//
// Parent side: RunKilledChild(env, run, filter) hands the run to the program started for the
// filter (started at the first run, ended with the test program); child side: the switched-off
// test calls ServeKilledRuns(env, body), which runs body(run) in a copy for each run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kavel_test/KillAtPoint.h"

namespace kavel_test {

// The status of a run the program could not run in a copy of a one-thread process.
inline constexpr int kRunNotAlone = -2000;

namespace killed_runs {

// A line from the socket, without its end; false at its end or on an error.
inline bool ReadLine(int fd, std::string& line) {
    line.clear();
    for (char c; line.size() < (1u << 16);) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return false;
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

inline bool WriteLine(int fd, const std::string& text) {
    const std::string line = text + "\n";
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

inline int ThreadCount() {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

// The environment variable that names the socket of the program serving the runs.
inline std::string SocketVariable(const char* env) {
    return std::string(env) + "_SOCKET";
}

// The program started for one switched-off test.
class Server {
public:
    Server(const char* env, const std::string& filter) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        const std::string variable = SocketVariable(env);
        const std::string socket = std::to_string(ends[1]);
        std::string filterArg = "--gtest_filter=" + filter;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            // Kept open over the start.
            ::fcntl(ends[1], F_SETFD, 0);
            ::setenv(variable.c_str(), socket.c_str(), 1);
            char disabled[] = "--gtest_also_run_disabled_tests";
            char self[] = "/proc/self/exe";
            char* argv[] = {self, filterArg.data(), disabled, nullptr};
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execv(self, argv);
            ::_exit(127);
        }
        ::close(ends[1]);
        if (pid_ < 0) {
            ::close(ends[0]);
            return;
        }
        socket_ = ends[0];
    }
    ~Server() {
        if (socket_ >= 0) ::close(socket_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The run's exit status, or minus the signal that ended it; -1000 without an answer.
    int Run(const std::string& run) {
        std::string answer;
        if (socket_ < 0 || run.find('\n') != std::string::npos || !WriteLine(socket_, run) ||
            !ReadLine(socket_, answer) || answer.empty())
            return -1000;
        char* end = nullptr;
        const long status = std::strtol(answer.c_str(), &end, 10);
        return *end == '\0' ? static_cast<int>(status) : -1000;
    }

private:
    pid_t pid_ = -1;
    int socket_ = -1;
};

}  // namespace killed_runs

// Runs `run` in a copy of the program that serves the switched-off test `filter` names (the
// program is started at the first run for it): the run's exit status, or minus the signal that
// ended it (-1000 when the program did not answer).
inline int RunKilledChild(const char* env, const std::string& run, const std::string& filter) {
    static std::map<std::string, std::unique_ptr<killed_runs::Server>> servers;
    std::unique_ptr<killed_runs::Server>& server = servers[std::string(env) + "|" + filter];
    if (!server) server = std::make_unique<killed_runs::Server>(env, filter);
    return server->Run(run);
}

// In the switched-off test: when this program serves runs, runs body(run) in a copy of itself for
// each run asked for and answers with how the copy ended, until the test program is done. A copy
// ends with 0 once body returns (1 after a failed assertion), or as body ends it.
inline void ServeKilledRuns(const char* env, const std::function<void(const std::string&)>& body) {
    const char* socketText = std::getenv(killed_runs::SocketVariable(env).c_str());
    if (!socketText) return;
    const int socket = std::atoi(socketText);
    for (std::string run; killed_runs::ReadLine(socket, run);) {
        // A copy of a process with other threads would miss them: refused.
        const int status = killed_runs::ThreadCount() != 1 ? kRunNotAlone : RunInChild([&] {
            body(run);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        });
        if (!killed_runs::WriteLine(socket, std::to_string(status))) break;
    }
}

}  // namespace kavel_test
