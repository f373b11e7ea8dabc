#pragma once

#include "support/ScopedEnvironment.h"

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tambrix::testing {

// A virtual X display of the test's own (Xvfb, with a display number it picks itself), named in DISPLAY for
// the object's life. valid() is false where Xvfb is not installed or does not start.
class XvfbDisplay {
public:
    XvfbDisplay() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {
            const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>("3"),
            const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1024x768x24"),
            const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
        const int spawned = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            m_pid = 0;
            ::close(ends[0]);
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c;
        while (::read(ends[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(ends[0]);
        if (!number.empty())
            m_display.emplace("DISPLAY", ":" + number);
    }
    ~XvfbDisplay() {
        m_display.reset();
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool valid() const { return m_display.has_value(); }

private:
    pid_t m_pid = 0;
    std::optional<ScopedEnvironment> m_display;
};

} // namespace tambrix::testing
