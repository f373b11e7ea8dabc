#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tambrix::platform::kit {

// Hands out names that no two holders share, letter case of a to z aside (the survey matches module names
// that way): the wanted name itself, else the wanted name followed by " (2)", " (3)" and so on. A holder
// keeps its name until it gives it back, or until another holder claims it while the holder is not in use;
// so a name given to a file that is loaded stays its name for as long as it is loaded, whatever namesakes
// come after it. Names are at most `maxBytes` long; the wanted name is shortened (never inside a UTF-8
// character) to leave room for a number.
class UniqueNames {
public:
    using InUse = std::function<bool(std::uint16_t holder)>;

    explicit UniqueNames(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    // A name for `holder` (never 0) that no holder in use has. A holder not in use that had the name loses
    // it: `displaced` is set to that holder (0 when none), which must forget its name.
    std::string claim(std::uint16_t holder, std::string_view wanted, const InUse& inUse,
                      std::uint16_t& displaced);
    // Gives the name back, if `holder` still has it.
    void release(std::uint16_t holder, const std::string& name);

private:
    std::size_t m_maxBytes;
    std::unordered_map<std::string, std::uint16_t> m_holders; // by the name with a to z as A to Z
};

} // namespace tambrix::platform::kit
