#pragma once

// A Python test server run as a child process: `python3 <args>` with its output in
// <folder>/server.log; it is up once it has written its port to <folder>/port. The destructor
// ends it (SIGTERM) and waits for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kavel_test {

class PythonServer {
public:
    // what names the server in a failure ("the cloud stand-in"); folder is the server's own
    // folder; args are the script and its arguments. Waits at most 30 s for the port (a first
    // start may also make certificates); port() stays 0 when the server did not start.
    PythonServer(const std::string& what, const std::string& folder,
                 std::vector<std::string> args) {
        const std::string log = folder + "/server.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string python = Python();
        args.insert(args.begin(), python);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            const std::string text = ReadFile(folder + "/port");
            if (!text.empty()) {
                port_ = std::atoi(text.c_str());
                return;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            // Waits for the child's port file; there is nothing to be told of instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << what << " did not start: " << ReadFile(log);
    }
    ~PythonServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;

    int port() const { return port_; }

    // The system's Python 3 (a wrapper found first on PATH may take long to start, and packages
    // such as python3-thrift belong to the system's), else the PATH's.
    static std::string Python() {
        return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    }

private:
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace kavel_test
