// A 16-bit NE image, read from memory and from a file.
#include "FuzzSupport.h"

#include "formats/VerQueryValue.h"
#include "platform/images/NeVersionResource.h"
#include "platform/linux/resources/ImageFile.h"

#include <cstdlib>

using namespace tambrix;
using namespace tambrix::platform;
using namespace tambrix::platform::images;
using tambrix::platform::linuxos::ImageFile;

// libFuzzer calls this once for each input, and an abort is how a broken rule becomes a reported
// failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fromMemory = ReadNeVersionResource(std::span<const std::uint8_t>(data, size));
    // A larger size would mean that the result has more bytes than the image it was read from.
    if (fromMemory.size() > size)
        std::abort();
    VerQueryValue(fromMemory, "\\StringFileInfo\\040904E4\\FileVersion");
    const auto path = tambrix::fuzz::scratchDirectory() / "image.exe";
    tambrix::fuzz::writeFile(path, tambrix::fuzz::text(data, size));
    // Both readers see the same bytes, so they must agree.
    if (ReadNeVersionResource(ImageFile(path.string())) != fromMemory)
        std::abort();
    return 0;
}
