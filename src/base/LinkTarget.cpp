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
        return LinkRefusal::NotOwned;
    struct stat holder {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0)
        return LinkRefusal::Unreadable;
    const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
    if (shared && holder.st_uid != link.st_uid)
        return LinkRefusal::Planted;
    return LinkRefusal::None;
}

} // namespace

LinkTarget FindLinkTarget(const std::filesystem::path& path, LinkRule rule) {
    LinkTarget target{path};
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat facts {};
        if (::lstat(target.path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode))
            return target;
        target.refusal = refusalOf(facts, target.path.parent_path(), rule);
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
    target.refusal = LinkRefusal::Unreadable;
    return target;
}

} // namespace tambrix
