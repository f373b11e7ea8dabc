#include "shell/WindowFixture.h"

#include "cli/HeadlessCheck.h"
#include "platform/simulated/WorldFile.h"
#include "support/ScopedEnvironment.h"

#include <sstream>

namespace tambrix::testing {
namespace {

const std::string kExampleWorld = std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json";

class WindowCheckEndToEnd : public WindowFixture {
protected:
    WindowCheckEndToEnd() : WindowFixture(platform::simulated::LoadWorldFile(kExampleWorld)) {}
};

// A whole check through the window's own controls on the example machine shows in its grid what the
// headless command prints for the same machine and program.
TEST_F(WindowCheckEndToEnd, TheGridShowsWhatTheHeadlessCheckPrints) {
    const std::string program = "C:\\WINDOWS\\WRITE.EXE";
    start();
    check(program);
    EXPECT_TRUE(answerer.seen.empty());

    const ScopedEnvironment config("XDG_CONFIG_HOME", (profile.path() / "headless").string());
    cli::CommandLine line;
    line.action = cli::CommandLine::Action::Check;
    line.worldFile = kExampleWorld;
    line.programPath = program;
    std::ostringstream out, err;
    std::istringstream in;
    ASSERT_EQ(cli::RunHeadlessCheck(line, out, err, in), 0) << err.str();

    EXPECT_GT(window->gridModel().rowCount(), 3);
    EXPECT_EQ(shownText(), out.str());
}

} // namespace
} // namespace tambrix::testing
