#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// The PE images that tests/platform/images/PeFixtures.cmake links from tests/fixtures/pe/*.rc into
// TAMBRIX_PE_FIXTURE_DIR (empty when the MinGW-w64 binutils were not found). A test program that uses them
// calls tambrix_use_pe_fixtures() in its CMakeLists.txt.
namespace tambrix::testing {

inline bool PeFixturesBuilt() {
    return !std::string_view(TAMBRIX_PE_FIXTURE_DIR).empty();
}

// The path of the fixture `name` as this test program reaches it: a Windows build runs under Wine, which
// sees the build tree on its drive Z:.
inline std::string PeFixturePath(const std::string& name) {
#ifdef _WIN32
    std::string directory = TAMBRIX_PE_FIXTURE_DIR;
    if (!directory.empty() && directory.front() == '/')
        directory = "Z:" + directory;
    return directory + "\\" + name;
#else
    return std::string(TAMBRIX_PE_FIXTURE_DIR) + "/" + name;
#endif
}

// Tests on the fixtures: skipped where none were built.
class PeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PeFixturesBuilt())
            GTEST_SKIP() << "the MinGW-w64 binutils (windres, ld) were not found, so no PE fixture was built";
    }

    static std::vector<std::uint8_t> load(const std::string& name) {
        std::ifstream in(PeFixturePath(name), std::ios::binary);
        EXPECT_TRUE(in.good()) << "missing fixture " << name;
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

} // namespace tambrix::testing
