#pragma once

#include "platform/images/ImageSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tambrix::platform::images {

// The RT_VERSION resource of a PE image (32 or 64 bit), converted from its UTF-16 layout to the 8-bit
// Windows 3.x layout that SerializeVersionBlock writes. When the resource exists in several languages, the
// one in `userLanguage` wins, then one of the same primary language, then US English (0x0409), then the
// neutral one (0), then the first listed. Only the headers, the resource directory and the resource itself
// are read, so `image` may be a large file. Empty when the image has no version resource, when its headers,
// sections or resource directory are malformed in any way, and when a range it needs cannot be read (the
// file shrank meanwhile); a version resource whose blocks are damaged gives the blocks that could be read,
// as ConvertPeVersionResource says.
std::vector<std::uint8_t> ReadPeVersionResource(const ImageSource& image, std::uint16_t userLanguage);
std::vector<std::uint8_t> ReadPeVersionResource(std::span<const std::uint8_t> image,
                                                std::uint16_t userLanguage);

// A version resource in the UTF-16 layout of PE images converted to the 3.x layout: keys and text values
// become UTF-8 (each text value zero-terminated once), binary values are kept as they are. Lengths are
// clamped to the enclosing block; a block that cannot be read ends its parent's list of children, so the
// result holds the blocks read up to there. Empty when not even the root block can be read.
std::vector<std::uint8_t> ConvertPeVersionResource(std::span<const std::uint8_t> resource);

} // namespace tambrix::platform::images
