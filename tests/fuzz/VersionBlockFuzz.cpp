// Version data in the 3.x layout: sub-block queries (the first line of the input is one more query), and the
// version reader's key search over the raw bytes.
#include "FuzzSupport.h"

#include "base/RunTimeError.h"
#include "formats/VerQueryValue.h"
#include "platform/simulated/SimulatedServices.h"
#include "survey/VersionReader.h"

#include <algorithm>
#include <cstdlib>

using namespace tambrix;
using namespace tambrix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const auto [query, rest] = fuzz::splitAt(input, "\n");
    const std::span<const std::uint8_t> bytes(data, size);
    for (std::string_view path : {std::string_view("\\"), std::string_view("\\VarFileInfo\\Translation"),
                                  std::string_view("\\StringFileInfo\\040904E4\\FileVersion"), query}) {
        if (const auto found = VerQueryValue(bytes, path))
            if (found->offset > size || found->length > size - found->offset)
                std::abort();
    }
    // The scans take the size as a 16-bit signed count, as the reader hands it to them (at most 32 767).
    const int counted = static_cast<int>(std::min<std::size_t>(size, 32767));
    KeyOccurs(bytes, counted, "040904E4");
    KeyOccurs(bytes, counted, query);
    if (FindStringTableKey(bytes, counted).size() > 255)
        std::abort();

    // The whole reader on a simulated file holding these bytes as its version data.
    simulated::World world;
    world.files.push_back({"C:\\A.DLL", 1, 0, false, false, false, {data, data + size}});
    simulated::SimulatedServices services(std::move(world), "/nonexistent");
    VersionReader reader(services);
    try {
        for (const char* value : {"FileVersion", "ProductName", "ProductVersion"})
            if (reader.ReadVersionValue("C:\\A.DLL", value).size() > 255)
                std::abort();
    } catch (const RangeError&) {
        // version data of more than 32 767 bytes
    }
    return 0;
}
