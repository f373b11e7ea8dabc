#include "platform/linux/resources/ImageFile.h"

#include "platform/images/PeVersionResource.h"
#include "support/PeFixtures.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace tambrix::platform::images;
using tambrix::platform::linuxos::ImageFile;
using tambrix::testing::PeFixture;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kUsEnglish = 0x0409;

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
