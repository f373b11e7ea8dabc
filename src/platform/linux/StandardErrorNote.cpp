/*
 * Prints notes to standard error through one process-wide set of texts already noted, whose lock
 * is held during the write too, so that notes from several threads do not mix.
 */
#include "platform/linux/StandardErrorNote.h"

#include <cerrno>
#include <exception>
#include <mutex>
#include <set>

#include <unistd.h>

namespace tambrix::platform::linuxos {

void NoteOnStandardError(const std::string& text) noexcept {
    static std::mutex guard;
    static std::set<std::string> noted;
    try {
        const std::lock_guard lock(guard);
        // The text counts as noted before it is written, so a failed write is not tried again by a
        // later call.
        if (!noted.insert(text).second)
            return;
        const std::string line = "tambrix: " + text + "\n";
        for (std::size_t done = 0; done < line.size();) {
            const ssize_t put = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return;
            done += static_cast<std::size_t>(put);
        }
    } catch (const std::exception&) {
        // Out of memory: the note is left out, as it changes nothing of the result.
    }
}

} // namespace tambrix::platform::linuxos
