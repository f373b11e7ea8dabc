// The lines of a /proc/PID/maps file.
#include "FuzzSupport.h"

#include "platform/linux/proc/ProcScanner.h"

#include <cstdlib>

using namespace tambrix::platform::linuxos;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = tambrix::fuzz::text(data, size);
    while (!rest.empty()) {
        const auto [line, after] = tambrix::fuzz::splitAt(rest, "\n");
        // The bounds check also covers an empty path, which must still point into the line and not
        // to null.
        if (const auto parsed = ParseMapsLine(line)) {
            // The path is a view into the line itself.
            if (parsed->path.data() < line.data() ||
                parsed->path.data() + parsed->path.size() > line.data() + line.size())
                std::abort();
            // An escape of four characters such as \012 stands for one byte, so decoding must not
            // lengthen a path.
            if (DecodeMapsPath(parsed->path).size() > parsed->path.size())
                std::abort();
        }
        rest = after;
        if (after.data() == nullptr)
            break;
    }
    return 0;
}
