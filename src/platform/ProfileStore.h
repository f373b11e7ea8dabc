#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tambrix::platform {

// Where the settings files live: a file read whole, and a file replaced whole so that it is never torn.
// Reports nothing but what each method returns; copying is deleted.
class ProfileStore {
public:
    ProfileStore() = default;
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;
    virtual ~ProfileStore() = default;

    // The content of the file at `path`; nullopt when there is none or it cannot be read (not a regular
    // file, no permission, larger than the store takes).
    virtual std::optional<std::string> read(const std::string& path) = 0;

    // How the store's machine writes its settings files: the separator that joins a file's name to its
    // folder, and whether a file made new ends its lines with carriage return and line feed rather than a
    // line feed alone. A slash and line feeds unless the store says otherwise (Windows: a backslash, CR LF).
    virtual char separator() const { return '/'; }
    virtual bool carriageReturnLineEnds() const { return false; }

    // Reads the file at `path` as it is now (a missing file reads as empty), hands it to `change`, and puts
    // what `change` returns in its place in one step: at every moment, also across a crash or a full disk,
    // the file holds the old content or the new one, never a part. `change` returns nullopt when there is
    // nothing to write. A missing directory is made. False when the file could not be read or written (it
    // then stays as it was); true when it was written or nothing needed writing.
    virtual bool
    update(const std::string& path,
           const std::function<std::optional<std::string>(const std::string& current)>& change) = 0;
};

} // namespace tambrix::platform
