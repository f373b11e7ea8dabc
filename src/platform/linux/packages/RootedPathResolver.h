#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace tambrix::platform::linuxos::detail {

// Resolves paths the way the kernel would inside a chroot at `root`: an absolute link target starts again at
// the root and ".." never climbs above it. Components that do not exist are kept as written, so a listed
// file that was deleted still gets a place in the index. Resolved components are remembered, so a directory
// is looked at once however many paths pass through it.
class RootedPathResolver {
public:
    explicit RootedPathResolver(std::string root);

    // `path` made canonical under the root: "" stands for the root itself, anything else is "/a/b". The
    // last component is followed only when `followLast` is set.
    std::string resolve(std::string_view path, bool followLast);

    // The canonical form of `directory`/`name`, where `directory` is canonical already; `name` is followed.
    // For callers that remember the answer themselves: a component that is no link is not remembered here.
    std::string child(const std::string& directory, std::string_view name);

private:
    // `current` (canonical already) extended by each component of `rest` in turn.
    std::string walk(std::string current, std::string_view rest, bool followLast, int& linksLeft);

    // The canonical form of `current`/`name`, where `current` is canonical already. `rememberAll`: keep the
    // answer for a component that is no link as well.
    std::string enter(const std::string& current, std::string_view name, int& linksLeft, bool rememberAll);

    std::string m_root;
    std::unordered_map<std::string, std::string> m_resolved;
    std::string m_onDisk; // reused for each lstat
};

} // namespace tambrix::platform::linuxos::detail
