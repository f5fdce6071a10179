#pragma once

// The real program run as a child process in a scratch home: HOME and every XDG_* folder lie in
// a folder of the test's own, windows go to Qt's offscreen platform (or, after useDisplay, to
// an X display of the test's own), and no desktop session (display, D-Bus) is inherited. Its
// standard output and error are collected in one file.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

extern char** environ;

namespace kavel_test {

class Program {
public:
#ifdef KAVEL_BINARY_DIR
    explicit Program(std::string executable = std::string(KAVEL_BINARY_DIR) + "/bin/kavel")
#else
    explicit Program(std::string executable)
#endif
        : m_executable(std::move(executable)) {
        for (char** e = environ; e && *e; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) m_env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_SESSION_TYPE",
                                 "XDG_CURRENT_DESKTOP", "GLOG_logtostderr", "GLOG_v"})
            m_env.erase(name);
        m_env["HOME"] = home();
        m_env["XDG_DATA_HOME"] = dataHome();
        m_env["XDG_CONFIG_HOME"] = configHome();
        m_env["XDG_CACHE_HOME"] = cacheHome();
        m_env["XDG_STATE_HOME"] = stateHome();
        m_env["XDG_RUNTIME_DIR"] = runtimeDir();
        m_env["QT_QPA_PLATFORM"] = "offscreen";
        ::mkdir(home().c_str(), 0700);
        ::mkdir(runtimeDir().c_str(), 0700);
    }
    ~Program() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string home() const {
        return m_root / "home";
    }
    std::string dataHome() const {
        return home() + "/.local/share";
    }
    std::string configHome() const {
        return home() + "/.config";
    }
    std::string cacheHome() const {
        return home() + "/.cache";
    }
    std::string stateHome() const {
        return home() + "/.local/state";
    }
    std::string runtimeDir() const {
        return m_root / "runtime";
    }
    // The program's settings file and its own folders of the XDG ones.
    std::string settingsFile() const {
        return configHome() + "/Velmora/Kavel.conf";
    }
    std::string dataFolder() const {
        return dataHome() + "/Kavel";
    }
    std::string cacheFolder() const {
        return cacheHome() + "/Kavel";
    }

    void setEnv(const std::string& name, const std::string& value) {
        m_env[name] = value;
    }
    void unsetEnv(const std::string& name) {
        m_env.erase(name);
    }
    // Windows go to the X display (":N") through Qt's xcb platform instead of offscreen.
    void useDisplay(const std::string& display) {
        m_env["DISPLAY"] = display;
        m_env["QT_QPA_PLATFORM"] = "xcb";
    }
    // The running program's process id, or -1.
    pid_t pid() const {
        return m_pid;
    }
    // Whether the program still runs (an ended one's status is kept for wait()).
    bool isRunning() {
        return running();
    }

    // Whether a start is left to ask for the sync service (the program asks at each start
    // while the user has not chosen to stay signed in). Off by default: before each start the
    // settings choose the local drive and staying signed in.
    void setAskSyncService(bool ask) {
        m_askSyncService = ask;
    }

    // The verbosity the program is started with ("-v N" before the arguments), so that the
    // tests can wait for its information lines. 0 by default; -1 starts it without the option,
    // as a user does.
    void setVerbosity(int verbosity) {
        m_verbosity = verbosity;
    }

    // Starts the program with the arguments; false when it could not be started.
    bool start(const std::vector<std::string>& arguments = {}) {
        m_exitStatus = -1;
        if (!m_askSyncService) keepLocalDrive();
        m_outputStart = ReadFile(outputPath()).size();
        const int out =
            ::open(outputPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out < 0) return false;
        std::vector<std::string> args{m_executable};
        if (m_verbosity >= 0) args.insert(args.end(), {"-v", std::to_string(m_verbosity)});
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env;
        for (const auto& [name, value] : m_env) env.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out, 1);
        posix_spawn_file_actions_adddup2(&actions, out, 2);
        const int rc = ::posix_spawn(&m_pid, m_executable.c_str(), &actions, nullptr, argv.data(),
                                     envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out);
        if (rc != 0) m_pid = -1;
        return rc == 0;
    }

    // Waits until the output holds the text; false when the program ended first or the time
    // ran out.
    bool waitForOutput(const std::string& text, int timeoutMs = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            if (!running()) return output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool signal(int sig) {
        return m_pid > 0 && ::kill(m_pid, sig) == 0;
    }

    // Waits for the program to end: its exit code, 128 + the signal that ended it, or -1 when
    // it still runs when the time is up.
    int wait(int timeoutMs = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (running()) {
            if (std::chrono::steady_clock::now() >= end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_exitStatus;
    }

    // Everything the program wrote since it was last started.
    std::string output() const {
        const std::string all = ReadFile(outputPath());
        return all.size() > m_outputStart ? all.substr(m_outputStart) : std::string();
    }

private:
    std::string outputPath() const {
        return m_root / "output.txt";
    }

    // Before a start: the [Settings] section gets SyncType=0 when it has none and
    // StaySignedIn=1 when it has none or 0 (as a local-drive run saves it); all else is kept.
    void keepLocalDrive() const {
        const std::string text = ReadFile(settingsFile());
        std::string out;
        bool inSection = false;
        bool hasSyncType = false;
        bool hasStay = false;
        size_t sectionEnd = std::string::npos;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line[0] == '[') {
                if (inSection) sectionEnd = out.size();
                inSection = line == "[Settings]";
            }
            if (inSection && line.rfind("StaySignedIn=", 0) == 0) {
                hasStay = true;
                if (line == "StaySignedIn=0") {
                    out += "StaySignedIn=1\n";
                    continue;
                }
            }
            if (inSection && line.rfind("SyncType=", 0) == 0) hasSyncType = true;
            out += line + "\n";
        }
        if (inSection) sectionEnd = out.size();
        std::string keys;
        if (!hasStay) keys += "StaySignedIn=1\n";
        if (!hasSyncType) keys += "SyncType=0\n";
        if (sectionEnd == std::string::npos)
            out += "\n[Settings]\n" + keys;
        else
            out.insert(sectionEnd, keys);
        WriteFile(settingsFile(), out);
    }

    bool running() {
        if (m_pid <= 0) return false;
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == 0) return true;
        if (done == m_pid) {
            m_exitStatus = WIFEXITED(status)     ? WEXITSTATUS(status)
                           : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                 : -1;
        }
        m_pid = -1;
        return false;
    }

    TempDir m_root;
    std::string m_executable;
    std::map<std::string, std::string> m_env;
    pid_t m_pid = -1;
    int m_exitStatus = -1;
    size_t m_outputStart = 0;
    bool m_askSyncService = false;
    int m_verbosity = 0;
};

}  // namespace kavel_test
