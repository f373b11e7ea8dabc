/*
 * Tests the search for a program's window and the request to iconify it against a real X server
 * that belongs to the test alone. PrivateXServer starts Xvfb and learns its display number through
 * a pipe, and SessionProgram supplies two live processes in one session. The test then opens two
 * connections: one plays the window manager, creating the windows and publishing the client list,
 * the other is handed to the functions under test. Since the server keeps no order between
 * connections, the manager's requests are synced before the other connection looks. Without Xvfb
 * the test is skipped.
 */
#include "shell/X11ProgramWindow.h"

#include "support/ProcessGuard.h"
#include "support/TempDirectory.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tambrix::testing {
namespace {

// Xvfb's path where it is installed on PATH; empty otherwise.
std::string xvfbPath() {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    // The last directory has no colon after it, so end falls back to the size and the next start
    // lies past it. With "/usr/bin:/bin" (size 13) start is 0, then 9, then 14, which ends the
    // loop.
    for (std::size_t start = 0; start <= directories.size();) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const std::filesystem::path candidate =
            std::filesystem::path(directories.substr(start, end - start)) / "Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// A private X server on a free display, ended with the test.
class PrivateXServer {
public:
    // On a missing Xvfb, a failed pipe or a server that never reports, the display stays empty,
    // and the test takes that as its reason to skip.
    explicit PrivateXServer(const TempDirectory& directory) {
        const std::string program = xvfbPath();
        if (program.empty())
            return;
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const std::string log = (directory.path() / "xvfb.log").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(output, 1);
            ::dup2(output, 2);
            ::close(ready[0]);
            // The write end stays open across execl, so its number can be passed on for the server
            // to report through.
            const std::string fd = std::to_string(ready[1]);
            ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                    "320x240x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        m_server.own(pid);
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        // The read blocks until the server is ready. If the server exits early, the read ends too,
        // because the parent has closed its own copy of the write end and no writer is left.
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        // A reported "99" becomes the display name ":99".
        if (!number.empty())
            m_display = ":" + number;
    }
    ~PrivateXServer() {
        if (m_server.pid() > 0) {
            m_server.signal(SIGTERM);
            ::waitpid(m_server.pid(), nullptr, 0);
            // The process is reaped by now and its pid may be given to another one, so the guard
            // must no longer hold it.
            m_server.own(0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    ProcessGuard m_server;
    std::string m_display;
};

// A program as a check starts it: the leader of a session of its own, with a second process in that session.
struct SessionProgram {
    // The constructor returns once the second pid has come through the pipe. The leader calls
    // setsid() before it forks and writes, so by then the session exists with both processes in
    // it. If the pipe fails, both pids stay 0.
    SessionProgram() {
        int report[2];
        if (::pipe(report) != 0)
            return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            // The second process inherits the leader's session and process group, so the one kill
            // in the destructor reaches both.
            const pid_t second = ::fork();
            if (second == 0) {
                ::pause();
                ::_exit(0);
            }
            (void)!::write(report[1], &second, sizeof second);
            ::pause();
            ::_exit(0);
        }
        ::close(report[1]);
        leader = pid;
        (void)!::read(report[0], &member, sizeof member);
        ::close(report[0]);
    }
    // After setsid() the leader's pid is also its group's id, hence the negated pid. Only the
    // leader is a child of the test, so only it can be waited for.
    ~SessionProgram() {
        if (leader > 0) {
            ::kill(-leader, SIGKILL); // the session's process group
            ::waitpid(leader, nullptr, 0);
        }
    }
    pid_t leader = 0;
    pid_t member = 0;
};

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// The 0 for only_if_exists has the server create an unknown atom. Waiting for the reply costs a
// round trip; without a reply the result is 0, which is no valid atom.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{0};
}

// Format 32 means that the length counts 32-bit values, not bytes. Replace mode drops the previous
// value, so an empty vector leaves the property present but empty.
void setCardinals(xcb_connection_t* connection, xcb_window_t window, const char* property, xcb_atom_t type,
                  const std::vector<std::uint32_t>& values) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, property), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

// Returns once the server has handled every request sent on the connection so far.
void sync(xcb_connection_t* connection) {
    // The server handles the requests of a connection in order, so the reply to this cheap one
    // shows that the earlier ones are done.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// On a display whose "window manager" is the test itself: it lists the clients on the root window and
// receives, through its substructure redirection, what a client sends to the root window.
TEST(X11ProgramWindow, FindsTheProgramsFirstNormalWindowAndAsksTheWindowManagerToIconifyIt) {
    TempDirectory directory;
    PrivateXServer server(directory);
    if (server.display().empty())
        GTEST_SKIP() << "no Xvfb to start a display with";
    const SessionProgram program;
    ASSERT_GT(program.member, 0);

    Connection manager(xcb_connect(server.display().c_str(), nullptr), &xcb_disconnect);
    Connection tambrix(xcb_connect(server.display().c_str(), nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(manager.get()), 0);
    ASSERT_EQ(xcb_connection_has_error(tambrix.get()), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager.get())).data->root;
    const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Only one client at a time may select substructure redirection on a window. The checked
    // request reports a refusal here, while a null pointer means that the test now holds the role.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> refused(
        xcb_request_check(manager.get(), xcb_change_window_attributes_checked(manager.get(), root,
                                                                              XCB_CW_EVENT_MASK, &redirect)),
        &std::free);
    ASSERT_EQ(refused, nullptr);

    // Windows of another process, of the program (iconic, then normal) and of its session's second process.
    const xcb_atom_t wmState = atom(manager.get(), "WM_STATE");
    // The windows are never mapped: their owner and state exist only as the properties set here.
    // WM_STATE serves as both name and type of its property, and its second value, the icon
    // window, is none.
    const auto window = [&](pid_t owner, std::uint32_t state) {
        const xcb_window_t id = xcb_generate_id(manager.get());
        xcb_create_window(manager.get(), XCB_COPY_FROM_PARENT, id, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        setCardinals(manager.get(), id, "_NET_WM_PID", XCB_ATOM_CARDINAL,
                     {static_cast<std::uint32_t>(owner)});
        setCardinals(manager.get(), id, "WM_STATE", wmState, {state, 0});
        return id;
    };
    const xcb_window_t other = window(::getpid(), 1);
    const xcb_window_t iconic = window(program.leader, 3);
    const xcb_window_t own = window(program.leader, 1);
    const xcb_window_t member = window(program.member, 1);
    sync(manager.get());

    // The windows exist with their pids and states already, so this shows that the search depends
    // on the root window's client list.
    EXPECT_EQ(shell::FindProgramWindow(tambrix.get(), root, program.leader), xcb_window_t{XCB_WINDOW_NONE})
        << "no window manager lists its clients yet";
    // In the first case the search passes over a foreign pid and an iconic window (state 3) before
    // it reaches own. In the second, member stands before own and wins, so the order of the list
    // decides, not whether the leader owns the window.
    const struct {
        const char* name;
        std::vector<std::uint32_t> clients;
        xcb_window_t found;
    } cases[] = {
        {"the program's own window", {other, iconic, own, member}, own},
        {"a window of its session", {other, member, own}, member},
        {"no window of it is normal", {other, iconic}, XCB_WINDOW_NONE},
        {"no client", {}, XCB_WINDOW_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCardinals(manager.get(), root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, c.clients);
        sync(manager.get());
        EXPECT_EQ(shell::FindProgramWindow(tambrix.get(), root, program.leader), c.found);
    }

    shell::RequestIconicState(tambrix.get(), root, own);
    // The message reaches the window manager; a missing one fails the test instead of hanging it.
    xcb_client_message_event_t received{};
    pollfd wait{xcb_get_file_descriptor(manager.get()), POLLIN, 0};
    // Events that xcb has already read into its queue do not make the descriptor readable, so the
    // queue is asked first and poll waits only when it is empty.
    for (bool found = false; !found;) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(manager.get()),
                                                                         &std::free);
        if (!event) {
            ASSERT_EQ(::poll(&wait, 1, 10000), 1) << "no client message";
            continue;
        }
        // The top bit marks an event sent by another client. A client message is type 33 and
        // arrives as 161 (33 + 128), which the mask turns back into 33.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            std::memcpy(&received, event.get(), sizeof received);
            found = true;
        }
    }
    // The event goes to the root window, but its window field must name the window to be
    // iconified.
    EXPECT_EQ(received.window, own);
    EXPECT_EQ(received.type, atom(manager.get(), "WM_CHANGE_STATE"));
    EXPECT_EQ(received.format, 32);
    EXPECT_EQ(received.data.data32[0], 3u); // IconicState
}

} // namespace
} // namespace tambrix::testing
