/*
 * Resolves paths component by component, looking up each followed one on disk below the root. walk
 * and enter call each other: walk splits a path, and enter hands a link's target back to walk.
 * They share one link budget per public call, which ends link cycles.
 */
#include "platform/linux/packages/RootedPathResolver.h"

#include <climits>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos::detail {

RootedPathResolver::RootedPathResolver(std::string root) : m_root(std::move(root)) {
    // Canonical paths begin with a slash, so the root must not end in one; "/" becomes "".
    while (!m_root.empty() && m_root.back() == '/')
        m_root.pop_back();
}

std::string RootedPathResolver::resolve(std::string_view path, bool followLast) {
    int linksLeft = 40; // the kernel's limit on links followed in one lookup
    return walk(std::string(), path, followLast, linksLeft);
}

std::string RootedPathResolver::child(const std::string& directory, std::string_view name) {
    int linksLeft = 40;
    return enter(directory, name, linksLeft, false);
}

std::string RootedPathResolver::walk(std::string current, std::string_view rest, bool followLast,
                                     int& linksLeft) {
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // `current` contains no unresolved links, so cutting its last component gives the real
            // parent. At the root it stays empty.
            const std::size_t cut = current.rfind('/');
            current.resize(cut == std::string::npos ? 0 : cut);
            continue;
        }
        // Trailing slashes do not count as a further component: in "/a/b/", "b" is still the last.
        const bool last = rest.find_first_not_of('/') == std::string_view::npos;
        if (last && !followLast) {
            current += '/';
            current += name;
        } else {
            current = enter(current, name, linksLeft, true);
        }
    }
    return current;
}

std::string RootedPathResolver::enter(const std::string& current, std::string_view name, int& linksLeft,
                                      bool rememberAll) {
    std::string candidate = current;
    candidate += '/';
    candidate += name;
    if (const auto known = m_resolved.find(candidate); known != m_resolved.end())
        return known->second;

    m_onDisk.assign(m_root).append(candidate);
    struct stat info {};
    // A missing component, a plain one and a link beyond the budget are all kept as written.
    if (::lstat(m_onDisk.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || linksLeft <= 0) {
        if (rememberAll)
            m_resolved.emplace(candidate, candidate);
        return candidate;
    }
    --linksLeft;
    std::string result = candidate;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(m_onDisk.c_str(), target.data(), target.size());
    // A completely filled buffer may hold a truncated target, so such a link stays unresolved.
    if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
        target.resize(static_cast<std::size_t>(length));
        // A relative target starts from the directory that holds the link: for /lib linked to
        // usr/lib, walking "usr/lib" from "" gives "/usr/lib".
        result = walk(target.front() == '/' ? std::string() : current, target, true, linksLeft);
    }
    m_resolved.emplace(std::move(candidate), result);
    return result;
}

} // namespace tambrix::platform::linuxos::detail
