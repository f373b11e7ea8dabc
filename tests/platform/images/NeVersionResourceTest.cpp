#include "platform/images/NeVersionResource.h"

#include "formats/VerQueryValue.h"
#include "platform/kit/VersionBlock.h"
#include "support/LittleEndianBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace tambrix;
using namespace tambrix::platform::kit;
using namespace tambrix::platform::images;
using tambrix::testing::putWord;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kNe = 0x40;    // where the NE header starts
constexpr std::size_t kTable = 0x80; // where the resource table starts

Bytes versionResource() {
    VersionStrings strings;
    strings.fixedFileInfo.assign(52, 0);
    strings.values = {
        {"CompanyName", "Sixteen Bit Works"}, {"FileVersion", "3.10.042"}, {"ProductName", "Old Tool"}};
    return SerializeVersionBlock(MakeVersionInfo(strings));
}

// A small NE image: an MZ stub, the NE header, a resource table with a bitmap type before the version type,
// and the resources, each padded to the alignment with junk that the reader must leave out.
struct NeImage {
    Bytes bytes;
    std::size_t otherType = 0;   // the bitmap's type entry
    std::size_t versionType = 0; // the version's type entry; its name entry follows 8 bytes on
    std::size_t versionAt = 0;
    std::uint16_t shift = 0;
};

NeImage makeNeImage(const Bytes& version, std::uint16_t shift, std::uint16_t versionTypeId = 0x8010) {
    const std::size_t unit = std::size_t{1} << shift;
    auto roundUp = [unit](std::size_t n) { return (n + unit - 1) / unit * unit; };
    NeImage image;
    image.shift = shift;
    const std::size_t bitmapAt = roundUp(0x100);
    image.versionAt = bitmapAt + unit;
    image.bytes.assign(image.versionAt + roundUp(version.size()), 0xEE);
    std::fill(image.bytes.begin(), image.bytes.begin() + static_cast<std::ptrdiff_t>(bitmapAt), 0);
    Bytes& b = image.bytes;

    b[0] = 'M';
    b[1] = 'Z';
    putWord(b, 0x3C, kNe);
    b[kNe] = 'N';
    b[kNe + 1] = 'E';
    putWord(b, kNe + 0x24, kTable - kNe);

    std::size_t at = kTable;
    putWord(b, at, shift);
    at += 2;
    auto addType = [&](std::uint16_t type, std::size_t offset, std::size_t length) {
        const std::size_t entry = at;
        putWord(b, at, type);
        putWord(b, at + 2, 1);
        at += 8;
        const std::uint16_t name[] = {static_cast<std::uint16_t>(offset >> shift),
                                      static_cast<std::uint16_t>(roundUp(length) >> shift),
                                      0x0030,
                                      0x8001,
                                      0,
                                      0};
        for (std::uint16_t field : name) {
            putWord(b, at, field);
            at += 2;
        }
        return entry;
    };
    image.otherType = addType(0x8002, bitmapAt, unit);
    image.versionType = addType(versionTypeId, image.versionAt, version.size());
    putWord(b, at, 0); // end of the type entries
    putWord(b, kNe + 0x26, static_cast<std::uint16_t>(at + 2 - kNe));

    std::copy(version.begin(), version.end(), b.begin() + static_cast<std::ptrdiff_t>(image.versionAt));
    return image;
}

std::optional<std::string> fileVersion(const Bytes& data) {
    const auto found = VerQueryValue(data, "\\StringFileInfo\\040904E4\\FileVersion");
    if (!found)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data.data()) + found->offset, found->length);
}

bool isPrefixOf(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

class NeShift : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(NeShift, ReadsTheStoredResourceWithoutItsPadding) {
    const Bytes version = versionResource();
    const NeImage image = makeNeImage(version, GetParam());
    const Bytes data = ReadNeVersionResource(image.bytes);
    EXPECT_EQ(data, version);
    EXPECT_EQ(fileVersion(data), std::string("3.10.042", 9));
}

INSTANTIATE_TEST_SUITE_P(AlignmentShifts, NeShift, ::testing::Values(0, 4, 9));

TEST(NeVersionResource, ImageWithoutAVersionResourceGivesEmpty) {
    const NeImage onlyOther = makeNeImage(versionResource(), 4, 0x8006);
    EXPECT_TRUE(ReadNeVersionResource(onlyOther.bytes).empty());

    Bytes peImage = makeNeImage(versionResource(), 4).bytes;
    peImage[kNe] = 'P';
    Bytes mzOnly(0x40, 0);
    mzOnly[0] = 'M';
    mzOnly[1] = 'Z';
    for (const Bytes& input : {Bytes{}, Bytes{'M', 'Z'}, mzOnly, peImage})
        EXPECT_TRUE(ReadNeVersionResource(input).empty());
}

enum class Outcome { Empty, Same, Prefix };

struct Corruption {
    const char* name;
    std::function<void(NeImage&)> apply;
    Outcome outcome;
};

TEST(NeVersionResource, CorruptedFieldsGiveEmptyOrAPartOfTheResource) {
    const Bytes version = versionResource();
    const Corruption corruptions[] = {
        {"HeaderOffsetHuge", [](NeImage& i) { putWord(i.bytes, 0x3E, 0xFFFF); }, Outcome::Empty},
        {"TableOffsetPastTheEnd", [](NeImage& i) { putWord(i.bytes, kNe + 0x24, 0xFFFF); }, Outcome::Empty},
        {"ShiftBeyondAnyFile", [](NeImage& i) { putWord(i.bytes, kTable, 40); }, Outcome::Empty},
        {"ShiftMovesTheResourcePastTheEnd", [](NeImage& i) { putWord(i.bytes, kTable, 20); }, Outcome::Empty},
        {"OtherTypeCountHuge", [](NeImage& i) { putWord(i.bytes, i.otherType + 2, 0xFFFF); }, Outcome::Empty},
        {"VersionCountZero", [](NeImage& i) { putWord(i.bytes, i.versionType + 2, 0); }, Outcome::Empty},
        {"VersionOffsetPastTheEnd", [](NeImage& i) { putWord(i.bytes, i.versionType + 8, 0xFFFF); },
         Outcome::Empty},
        {"VersionLengthZero", [](NeImage& i) { putWord(i.bytes, i.versionType + 10, 0); }, Outcome::Empty},
        {"VersionLengthOneUnit", [](NeImage& i) { putWord(i.bytes, i.versionType + 10, 1); },
         Outcome::Prefix},
        {"VersionLengthHuge", [](NeImage& i) { putWord(i.bytes, i.versionType + 10, 0xFFFF); },
         Outcome::Same},
        {"RootLengthZero", [](NeImage& i) { putWord(i.bytes, i.versionAt, 0); }, Outcome::Empty},
        {"RootLengthPastTheEnd", [](NeImage& i) { putWord(i.bytes, i.versionAt, 0xFFFF); }, Outcome::Prefix},
    };
    for (const Corruption& corruption : corruptions) {
        SCOPED_TRACE(corruption.name);
        NeImage image = makeNeImage(version, 4);
        corruption.apply(image);
        const Bytes data = ReadNeVersionResource(image.bytes);
        switch (corruption.outcome) {
        case Outcome::Empty:
            EXPECT_TRUE(data.empty());
            break;
        case Outcome::Same:
            EXPECT_EQ(data, version);
            break;
        case Outcome::Prefix:
            EXPECT_FALSE(data.empty());
            // The root's length word is the one byte pair allowed to differ.
            ASSERT_GE(data.size(), 2u);
            EXPECT_TRUE(std::equal(data.begin() + 2, data.end(), image.bytes.begin() + image.versionAt + 2));
            break;
        }
    }
}

TEST(NeVersionResource, TruncatedImagesGiveEmptyOrTheResourceUpToTheCut) {
    const Bytes version = versionResource();
    const NeImage image = makeNeImage(version, 4);
    for (std::size_t length = 0; length <= image.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes data = ReadNeVersionResource(std::span(image.bytes).first(length));
        EXPECT_TRUE(isPrefixOf(data, version));
        if (length >= image.versionAt + version.size()) {
            EXPECT_EQ(data, version);
        }
    }
}

TEST(NeVersionResource, RandomByteFlipsStayInsideTheImage) {
    const NeImage original = makeNeImage(versionResource(), 4);
    std::mt19937 random(19920406); // fixed seed: every run flips the same bytes
    for (int round = 0; round < 3000; ++round) {
        Bytes image = original.bytes;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int flip = 0; flip < flips; ++flip)
            image[random() % image.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        SCOPED_TRACE(round);
        const Bytes data = ReadNeVersionResource(image);
        ASSERT_LE(data.size(), image.size());
        if (const auto found = VerQueryValue(data, "\\StringFileInfo\\040904E4\\FileVersion")) {
            EXPECT_LE(found->offset, data.size());
            EXPECT_LE(found->length, data.size() - found->offset);
        }
    }
}

} // namespace
