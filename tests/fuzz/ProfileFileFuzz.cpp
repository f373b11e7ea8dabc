// A profile file (TAMBRIX.INI, WIN.INI) as the settings and the international settings read it.
#include "FuzzSupport.h"

#include "platform/kit/ProfileFile.h"

#include <cstdlib>

using namespace tambrix::platform::kit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = (tambrix::fuzz::scratchDirectory() / "WIN.INI").string();
    tambrix::fuzz::writeFile(file, tambrix::fuzz::text(data, size));
    if (const auto section = ReadProfileSection(file, "intl"))
        for (const auto& [key, value] : *section)
            if (value.size() > 254)
                std::abort();
    return 0;
}
