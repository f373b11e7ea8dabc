/*
 * Finds a program's window on an X11 display and asks the window manager to iconify a window, both
 * over a plain xcb connection. The search looks up its atoms, reads the client list from the root
 * window, then reads the process id and state of the listed clients and picks the first that fits.
 * Requests go out in batches before their replies are read, because waiting after each one would
 * cost a round trip to the server every time. A missing reply counts as an unset value, so a
 * client that vanishes during the search is passed over.
 */
#include "shell/X11ProgramWindow.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tambrix::shell {

namespace {

constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;
constexpr std::uint32_t kNormalState = 1; // ICCCM 4.1.3.1
constexpr std::uint32_t kIconicState = 3;

// A reply of libxcb, freed with free().
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;
// A null reply may be passed in: unique_ptr then holds nothing and does not call free().
template <typename Reply> ReplyPointer<Reply> own(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

// The atom of `name`; a property that nobody has set yet has none (onlyIfExists), a message type is made.
xcb_intern_atom_cookie_t internAtom(xcb_connection_t* connection, const char* name,
                                    bool onlyIfExists = true) {
    return xcb_intern_atom(connection, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)),
                           name);
}

xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    const auto reply = own(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : kNoAtom;
}

// The 32-bit values of a property; empty when it is not set or has another format.
std::vector<std::uint32_t> values(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    const auto reply = own(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    // For format 32, value_len counts 32-bit items, not bytes, so it can be added to the typed
    // pointer as it is.
    const auto* begin = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(begin, begin + reply->value_len);
}

// `length` is in 32-bit units, as the protocol counts it: 4096 reads at most 4096 window ids, 1 a
// single number.
xcb_get_property_cookie_t ask(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                              xcb_atom_t type, std::uint32_t length) {
    return xcb_get_property(connection, 0, window, property, type, 0, length);
}

// Zero is turned away first because getsid(0) answers for the calling process. With pid 500, a
// window of process 512 matches when 512 belongs to session 500; a failed getsid gives -1 and so
// matches no real pid.
bool ofProgram(std::uint32_t windowPid, int pid) {
    if (windowPid == 0)
        return false;
    const auto owner = static_cast<pid_t>(windowPid);
    return owner == pid || ::getsid(owner) == pid;
}

} // namespace

xcb_window_t FindProgramWindow(xcb_connection_t* connection, xcb_window_t root, int pid) {
    const auto clientListCookie = internAtom(connection, "_NET_CLIENT_LIST");
    const auto windowPidCookie = internAtom(connection, "_NET_WM_PID");
    const auto wmStateCookie = internAtom(connection, "WM_STATE");
    const xcb_atom_t clientList = atomOf(connection, clientListCookie);
    const xcb_atom_t windowPid = atomOf(connection, windowPidCookie);
    const xcb_atom_t wmState = atomOf(connection, wmStateCookie);
    // An atom that does not exist means that no client or manager has used the property yet, so
    // there is nothing to search.
    if (clientList == kNoAtom || windowPid == kNoAtom || wmState == kNoAtom)
        return XCB_WINDOW_NONE;
    const std::vector<std::uint32_t> clients =
        values(connection, ask(connection, root, clientList, XCB_ATOM_WINDOW, 4096));
    // Every request first, then the replies: one round trip for all the clients.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    asked.reserve(clients.size());
    for (const std::uint32_t client : clients)
        asked.emplace_back(ask(connection, client, windowPid, XCB_ATOM_CARDINAL, 1),
                           ask(connection, client, wmState, wmState, 2));
    xcb_window_t found = XCB_WINDOW_NONE;
    // The loop runs on after a match, since libxcb keeps a reply in memory until it is collected;
    // `found` guards the first match from later ones.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::vector<std::uint32_t> owner = values(connection, asked[i].first);
        const std::vector<std::uint32_t> state = values(connection, asked[i].second);
        if (found == XCB_WINDOW_NONE && !owner.empty() && ofProgram(owner[0], pid) && !state.empty() &&
            state[0] == kNormalState)
            found = clients[i];
    }
    return found;
}

void RequestIconicState(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atomOf(connection, internAtom(connection, "WM_CHANGE_STATE", false));
    message.data.data32[0] = kIconicState;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb only buffers the event; without the flush it could stay unsent until some later request.
    xcb_flush(connection);
}

} // namespace tambrix::shell
