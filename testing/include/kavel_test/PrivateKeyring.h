#pragma once

// A desktop keychain of a test's own: a session bus (dbus-daemon) on a socket in a scratch
// folder and an unlocked Secret Service (gnome-keyring-daemon) on it, both child processes of
// the test, ended with the object. A program given address() as its DBUS_SESSION_BUS_ADDRESS
// keeps its secrets there, apart from every other test's.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"

extern char** environ;

namespace kavel_test {

class PrivateKeyring {
public:
    PrivateKeyring() {
        std::filesystem::create_directories(m_dir.path() + "/home");
        for (const char* sub : {"/data", "/run"}) {
            std::filesystem::create_directories(m_dir.path() + sub);
            std::filesystem::permissions(m_dir.path() + sub, std::filesystem::perms::owner_all);
        }
        const std::string socket = m_dir.path() + "/bus";
        m_address = "unix:path=" + socket;
        m_bus =
            Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_address},
                  {}, -1);
        if (m_bus <= 0 || !WaitFor([&] { return std::filesystem::exists(socket); })) return;

        int password[2];
        if (::pipe2(password, O_CLOEXEC) != 0) return;
        m_keyring = Spawn(
            {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            {"DBUS_SESSION_BUS_ADDRESS=" + m_address, "HOME=" + m_dir.path() + "/home",
             "XDG_DATA_HOME=" + m_dir.path() + "/data", "XDG_RUNTIME_DIR=" + m_dir.path() + "/run"},
            password[0]);
        ::close(password[0]);
        const std::string text = "kavel-test";
        const bool written =
            ::write(password[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(password[1]);
        if (m_keyring <= 0 || !written) return;
        // The daemon answers once it holds the Secret Service's name on the bus.
        m_ready = WaitFor([&] {
            return ShellOutput("DBUS_SESSION_BUS_ADDRESS=" + Q(m_address) +
                               " dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                               "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                               "string:org.freedesktop.secrets 2>/dev/null")
                       .find("boolean true") != std::string::npos;
        });
    }
    ~PrivateKeyring() {
        for (pid_t pid : {m_keyring, m_bus}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Whether the bus and its unlocked Secret Service answer.
    bool ready() const { return m_ready; }
    std::string address() const { return m_address; }

private:
    template <class Condition>
    static bool WaitFor(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Starts a program found on PATH with this process's environment and the extra entries;
    // its standard input is the descriptor (or /dev/null), its output goes to a log here.
    pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extra, int input) {
        std::vector<std::string> env;
        for (char** e = environ; e && *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& x : extra)
                replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string log = m_dir.path() + "/" + args[0] + ".log";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    TempDir m_dir;
    std::string m_address;
    pid_t m_bus = -1;
    pid_t m_keyring = -1;
    bool m_ready = false;
};

}  // namespace kavel_test
