#include "base/LinkTarget.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tambrix {
namespace {

namespace fs = std::filesystem;

TEST(LinkTarget, FollowsAChainOfLinksToItsEndWhichNeedNotExist) {
    testing::TempDirectory directory;
    const fs::path top = directory.path();
    directory.write("dotfiles/TAMBRIX.INI", "x");
    fs::create_directory(top / "config");
    fs::create_symlink(top / "dotfiles" / "TAMBRIX.INI", top / "absolute");
    fs::create_symlink("../dotfiles/TAMBRIX.INI", top / "config" / "relative");
    fs::create_symlink("config/relative", top / "chain");
    fs::create_symlink("dotfiles/NEW.INI", top / "dangling");
    fs::create_symlink("loop", top / "loop");
    const struct {
        const char* name;
        fs::path target;
        bool throughLink;
        LinkRefusal refusal;
    } cases[] = {
        {"dotfiles/TAMBRIX.INI", top / "dotfiles" / "TAMBRIX.INI", false, LinkRefusal::None},
        {"missing", top / "missing", false, LinkRefusal::None},
        {"absolute", top / "dotfiles" / "TAMBRIX.INI", true, LinkRefusal::None},
        {"config/relative", top / "config" / "../dotfiles/TAMBRIX.INI", true, LinkRefusal::None},
        {"chain", top / "config" / "../dotfiles/TAMBRIX.INI", true, LinkRefusal::None},
        {"dangling", top / "dotfiles" / "NEW.INI", true, LinkRefusal::None},
        {"loop", top / "loop", true, LinkRefusal::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const LinkRule rule : {LinkRule::Kernel, LinkRule::OwnLinksOnly}) {
            const LinkTarget found = FindLinkTarget(top / c.name, rule);
            EXPECT_EQ(found.path, c.target);
            EXPECT_EQ(found.throughLink, c.throughLink);
            EXPECT_EQ(found.refusal, c.refusal);
        }
    }
}

// The kernel's rule for shared folders stops a chain at another user's link in a sticky, world-writable
// folder, also halfway along it; the stricter rule stops at any link that is neither the caller's nor
// root's. (The links here are root's own: the test runs as root.)
TEST(LinkTarget, AChainStopsAtALinkThatItsRuleDoesNotFollow) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user are made by root";
    testing::TempDirectory directory;
    const fs::path top = directory.path();
    const fs::path shared = top / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink("/etc/shadow", shared / "planted");
    ASSERT_EQ(::lchown((shared / "planted").c_str(), 65534, 65534), 0);
    fs::create_symlink(shared / "planted", top / "mine");
    fs::create_symlink("/etc/shadow", top / "others");
    ASSERT_EQ(::lchown((top / "others").c_str(), 65534, 65534), 0);
    fs::create_directory(top / "private");
    fs::create_symlink(top / "private", shared / "folder");
    ASSERT_EQ(::lchown((shared / "folder").c_str(), 65534, 65534), 0);
    fs::create_symlink(shared / "folder", top / "via");
    fs::create_symlink(top / "private", top / "othersFolder");
    ASSERT_EQ(::lchown((top / "othersFolder").c_str(), 65534, 65534), 0);
    fs::create_symlink("/etc/shadow", top / "roots");
    const struct {
        const char* name;
        LinkRule rule;
        fs::path stop;
        LinkRefusal refusal;
    } cases[] = {
        {"shared/planted", LinkRule::Kernel, shared / "planted", LinkRefusal::Planted},
        {"mine", LinkRule::Kernel, shared / "planted", LinkRefusal::Planted},
        {"others", LinkRule::Kernel, "/etc/shadow", LinkRefusal::None},
        {"others", LinkRule::OwnLinksOnly, top / "others", LinkRefusal::NotOwned},
        {"mine", LinkRule::OwnLinksOnly, shared / "planted", LinkRefusal::NotOwned},
        // Links on the way to the name count as much as the name's own, also when the kernel's protection
        // is off: the kernel would follow them when the file is made or renamed.
        {"shared/folder/x.pdf", LinkRule::Kernel, shared / "folder", LinkRefusal::Planted},
        {"via/x.pdf", LinkRule::Kernel, shared / "folder", LinkRefusal::Planted},
        {"othersFolder/x.pdf", LinkRule::Kernel, top / "othersFolder/x.pdf", LinkRefusal::None},
        {"othersFolder/x.pdf", LinkRule::OwnLinksOnly, top / "othersFolder", LinkRefusal::NotOwned},
        {"roots", LinkRule::OwnLinksOnly, "/etc/shadow", LinkRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkTarget found = FindLinkTarget(top / c.name, c.rule);
        EXPECT_EQ(found.path, c.stop);
        EXPECT_EQ(found.refusal, c.refusal);
    }
}

} // namespace
} // namespace tambrix
