#pragma once

#include <filesystem>

namespace tambrix {

// Why a chain of symbolic links is not followed to its end.
enum class LinkRefusal {
    None,
    Unreadable, // a link cannot be read, or the chain has more than 40 links (a loop)
    Planted,  // a link in a sticky, world-writable folder, owned by neither the caller nor the folder's owner
    NotOwned, // with LinkRule::OwnLinksOnly: a link that is not the caller's own
};

// Which links a write follows.
enum class LinkRule {
    // The kernel's rule for links in shared folders (fs.protected_symlinks): in a sticky, world-writable
    // folder such as /tmp, a link is followed only when it belongs to the caller or to the folder's owner.
    Kernel,
    // Only links that belong to the caller (root: to root), wherever they are.
    OwnLinksOnly,
};

// Where a file written at a path belongs when symbolic links are to stay.
struct LinkTarget {
    // The path itself unless it is a symbolic link, otherwise the file its chain of links ends at, which
    // need not exist yet. Replacing it (a rename over it) changes the file and keeps every link. With a
    // refusal: the link that is not followed.
    std::filesystem::path path;
    bool throughLink = false; // at least one link was followed
    LinkRefusal refusal = LinkRefusal::None;
};

// Follows the symbolic links at `path` (its last component, and each link's own target in turn) by `rule`,
// the way the kernel would follow them when opening the file, so that a write by hand (a temporary file
// renamed over the end) reaches no file that opening the path could not. A relative link counts from the
// directory that holds it. Links in the folders above each component are left to the kernel, which applies
// its own rule to them when the file is opened or renamed. Only for systems with symbolic links and owners.
LinkTarget FindLinkTarget(const std::filesystem::path& path, LinkRule rule);

} // namespace tambrix
