/*
 * Builds files and symbolic links in a temporary directory and checks where LinkTarget says each
 * path finally leads. Links are followed one after another until something that is no link,
 * whether it exists or not. Only a chain that never ends has no target.
 */
#include "base/LinkTarget.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

namespace fs = std::filesystem;

TEST(LinkTarget, FollowsAChainOfLinksToItsEndWhichNeedNotExist) {
    testing::TempDirectory directory;
    const fs::path top = directory.path();
    directory.write("dotfiles/TAMBRIX.INI", "x");
    fs::create_directory(top / "config");
    // Absolute and relative links lead to the same file, but their expected paths differ. A
    // relative link is resolved from the directory that holds it, here config, and the ".." stays
    // in the result. Paths compare element by element, so the table has to spell it that way.
    fs::create_symlink(top / "dotfiles" / "TAMBRIX.INI", top / "absolute");
    fs::create_symlink("../dotfiles/TAMBRIX.INI", top / "config" / "relative");
    // Two steps from different directories: config/relative is resolved from the top, and the link
    // found there from config.
    fs::create_symlink("config/relative", top / "chain");
    fs::create_symlink("dotfiles/NEW.INI", top / "dangling");
    fs::create_symlink("loop", top / "loop");
    const struct {
        const char* name;
        std::optional<fs::path> target;
    } cases[] = {
        {"dotfiles/TAMBRIX.INI", top / "dotfiles" / "TAMBRIX.INI"},
        {"missing", top / "missing"},
        {"absolute", top / "dotfiles" / "TAMBRIX.INI"},
        {"config/relative", top / "config" / "../dotfiles/TAMBRIX.INI"},
        {"chain", top / "config" / "../dotfiles/TAMBRIX.INI"},
        {"dangling", top / "dotfiles" / "NEW.INI"},
        {"loop", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinkTarget(top / c.name), c.target);
    }
}

} // namespace
} // namespace tambrix
