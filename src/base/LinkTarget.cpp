#include "base/LinkTarget.h"

#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace tambrix {

namespace {

// As many links as the kernel follows in one path lookup before it reports a loop.
constexpr int kMaxLinks = 40;

// Whether the link whose own facts are `link`, held by the folder `folder`, may be followed by `rule`.
LinkRefusal refusalOf(const struct stat& link, const std::filesystem::path& folder, LinkRule rule) {
    const uid_t caller = ::geteuid();
    if (link.st_uid == caller)
        return LinkRefusal::None;
    if (rule == LinkRule::OwnLinksOnly)
        return link.st_uid == 0 ? LinkRefusal::None : LinkRefusal::NotOwned;
    struct stat holder {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0)
        return LinkRefusal::Unreadable;
    const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
    if (shared && holder.st_uid != link.st_uid)
        return LinkRefusal::Planted;
    return LinkRefusal::None;
}

// Checks by `rule` every link that the kernel meets on its way to `path`: each component of the path (but
// the last one, unless `withLast`) that is a link, and in turn every component of that link's target. The
// first link that is not followed goes to `stop`. `budget` counts the links, as the kernel's limit does.
LinkRefusal checkWay(const std::filesystem::path& path, bool withLast, LinkRule rule, int& budget,
                     std::filesystem::path& stop) {
    const std::filesystem::path way = withLast ? path : path.parent_path();
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : way) {
        prefix /= part;
        if (part.empty() || part == "." || part == ".." || part == part.root_path())
            continue;
        struct stat facts {};
        if (::lstat(prefix.c_str(), &facts) != 0)
            return LinkRefusal::None; // missing: nothing beyond it is followed
        if (!S_ISLNK(facts.st_mode))
            continue;
        stop = prefix;
        if (--budget < 0)
            return LinkRefusal::Unreadable;
        if (const LinkRefusal refusal = refusalOf(facts, prefix.parent_path(), rule);
            refusal != LinkRefusal::None)
            return refusal;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(prefix, error);
        if (error)
            return LinkRefusal::Unreadable;
        const LinkRefusal refusal =
            checkWay(next.is_absolute() ? next : prefix.parent_path() / next, true, rule, budget, stop);
        if (refusal != LinkRefusal::None)
            return refusal;
    }
    return LinkRefusal::None;
}

} // namespace

LinkTarget FindLinkTarget(const std::filesystem::path& path, LinkRule rule) {
    LinkTarget target{path};
    int budget = kMaxLinks;
    while (true) {
        // The folders on the way to the name, then the name itself.
        std::filesystem::path stop;
        target.refusal = checkWay(target.path, false, rule, budget, stop);
        if (target.refusal != LinkRefusal::None) {
            target.path = stop;
            return target;
        }
        struct stat facts {};
        if (::lstat(target.path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode))
            return target;
        target.refusal =
            --budget < 0 ? LinkRefusal::Unreadable : refusalOf(facts, target.path.parent_path(), rule);
        if (target.refusal != LinkRefusal::None)
            return target;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(target.path, error);
        if (error) {
            target.refusal = LinkRefusal::Unreadable;
            return target;
        }
        // Not normalised: ".." in a link counts from where the kernel finds the link's directory, which
        // may itself be reached through a link.
        target.path = next.is_absolute() ? next : target.path.parent_path() / next;
        target.throughLink = true;
    }
}

} // namespace tambrix
