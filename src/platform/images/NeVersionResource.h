#pragma once

#include "platform/images/ImageSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tambrix::platform::images {

// The RT_VERSION resource of a 16-bit NE image as stored there (it already has the Windows 3.x layout),
// without the alignment padding after the root block. Only the headers, the resource table and the
// resource are read, so `image` may be a large file. A resource that runs past the end of the file is cut
// at the end. Empty when the image has no version resource, is malformed, or a range it needs cannot be
// read (the file shrank meanwhile).
std::vector<std::uint8_t> ReadNeVersionResource(const ImageSource& image);
std::vector<std::uint8_t> ReadNeVersionResource(std::span<const std::uint8_t> image);

} // namespace tambrix::platform::images
