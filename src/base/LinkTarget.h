#pragma once

#include <filesystem>

namespace tambrix {

// Why a chain of symbolic links is not followed to its end.
enum class LinkRefusal {
    None,
    Unreadable, // a link cannot be read, or the chain has more than 40 links (a loop)
    Planted,  // a link in a sticky, world-writable folder, owned by neither the caller nor the folder's owner
    NotOwned, // with LinkRule::OwnLinksOnly: a link that is neither the caller's nor root's
};

// Which links a write follows.
enum class LinkRule {
    // The kernel's rule for links in shared folders (fs.protected_symlinks): in a sticky, world-writable
    // folder such as /tmp, a link is followed only when it belongs to the caller or to the folder's owner.
    Kernel,
    // Only links that belong to the caller or to root (the system's own, such as /home on another disk),
    // wherever they are: for files under a folder that another user may own, such as that user's HOME.
    OwnLinksOnly,
};

// Where a file written at a path belongs when symbolic links are to stay.
struct LinkTarget {
    // The path itself unless it is a symbolic link, otherwise the file its chain of links ends at, which
    // need not exist yet. Replacing it (a rename over it) changes the file and keeps every link. With a
    // refusal: the link that is not followed (or the one where the count of links ran out).
    std::filesystem::path path;
    bool throughLink = false; // at least one link was followed
    LinkRefusal refusal = LinkRefusal::None;
};

// Follows the symbolic links at `path` (its last component, and each link's own target in turn), and checks
// every link that the kernel meets on the way (in the folders of the path and of each link's target) by
// `rule`, whether or not the kernel's own protection is switched on, so that a write by hand (a temporary
// file renamed over the end) reaches no file through a link the rule does not follow. A relative link counts
// from the directory that holds it. More than 40 links in all are taken for a loop. Only for systems with
// symbolic links and owners.
LinkTarget FindLinkTarget(const std::filesystem::path& path, LinkRule rule);

} // namespace tambrix
