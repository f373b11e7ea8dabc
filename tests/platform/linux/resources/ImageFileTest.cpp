#include "platform/linux/resources/ImageFile.h"

#include "platform/images/PeVersionResource.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace tambrix::platform::images;
using tambrix::platform::linuxos::ImageFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kUsEnglish = 0x0409;

// The PE images that tests/platform/images/PeFixtures.cmake links from tests/fixtures/pe/*.rc.
class PeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string_view(TAMBRIX_PE_FIXTURE_DIR).empty())
            GTEST_SKIP() << "the MinGW-w64 binutils (windres, ld) were not found, so no PE fixture was built";
    }

    static Bytes load(const std::string& name) {
        std::ifstream in(std::string(TAMBRIX_PE_FIXTURE_DIR) + "/" + name, std::ios::binary);
        EXPECT_TRUE(in.good()) << "missing fixture " << name;
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Another process may truncate a DLL while its resource is read. Each range is read when it is needed, so a
// shortened file gives no version data (or, cut after the resource, the same data), never a bus error.
TEST_F(PeFixture, FileThatShrinksWhileItIsReadGivesNoVersionData) {
    const Bytes image = load("standard64.dll");
    const tambrix::testing::TempDirectory directory;
    const std::string path = directory.write(
        "shrinking.dll", std::string(reinterpret_cast<const char*>(image.data()), image.size()));
    const Bytes whole = ReadPeVersionResource(ImageFile(path), kUsEnglish);
    ASSERT_EQ(whole, ReadPeVersionResource(image, kUsEnglish));

    bool someCutGaveNothing = false;
    for (std::size_t length = 0; length < image.size(); length += 256) {
        directory.write("shrinking.dll",
                        std::string(reinterpret_cast<const char*>(image.data()), image.size()));
        const ImageFile file(path);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
        const Bytes data = ReadPeVersionResource(file, kUsEnglish);
        EXPECT_TRUE(data.empty() || data == whole) << "cut at " << length;
        someCutGaveNothing = someCutGaveNothing || data.empty();
    }
    EXPECT_TRUE(someCutGaveNothing);
}

} // namespace
