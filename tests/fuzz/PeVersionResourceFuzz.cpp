// A PE image as a whole file, read from memory and from a file; and the bytes of a version resource in the
// UTF-16 layout converted on their own.
#include "FuzzSupport.h"

#include "formats/VerQueryValue.h"
#include "platform/images/PeVersionResource.h"
#include "platform/linux/resources/ImageFile.h"

#include <cstdlib>

using namespace tambrix;
using namespace tambrix::platform;
using namespace tambrix::platform::images;
using tambrix::platform::linuxos::ImageFile;

namespace {

// Every answer is empty or one root block spanning the data, whose queries stay inside it.
void check(const std::vector<std::uint8_t>& data) {
    if (data.empty())
        return;
    if (data.size() < 4 || static_cast<std::size_t>(data[0] | (data[1] << 8)) != data.size())
        std::abort();
    for (const char* path : {"\\", "\\StringFileInfo\\040904E4\\FileVersion", "\\VarFileInfo\\Translation"}) {
        if (const auto found = VerQueryValue(data, path))
            if (found->offset > data.size() || found->length > data.size() - found->offset)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    const auto fromMemory = ReadPeVersionResource(image, 0x0407);
    check(fromMemory);
    check(ConvertPeVersionResource(image));

    // The same through the file reader, which must agree with the memory reader.
    const auto path = tambrix::fuzz::scratchDirectory() / "image.dll";
    tambrix::fuzz::writeFile(path, tambrix::fuzz::text(data, size));
    if (ReadPeVersionResource(ImageFile(path.string()), 0x0407) != fromMemory)
        std::abort();
    return 0;
}
