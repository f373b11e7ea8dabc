#include "shell/WindowFixture.h"

#include "platform/simulated/WorldFile.h"
#include "support/HeadlessRun.h"
#include "support/ScopedEnvironment.h"

#include <string>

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
    const HeadlessRun headless = RunHeadlessCheckOf(kExampleWorld, program);
    ASSERT_EQ(headless.status, 0) << headless.err;

    EXPECT_GT(window->gridModel().rowCount(), 3);
    EXPECT_EQ(shownText(), headless.out);
}

} // namespace
} // namespace tambrix::testing
