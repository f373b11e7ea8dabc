#include "platform/kit/UniqueNames.h"

#include "base/AsciiCase.h"
#include "base/TextEncoding.h"

namespace tambrix::platform::kit {

std::string UniqueNames::claim(std::uint16_t holder, std::string_view wanted, const InUse& inUse,
                               std::uint16_t& displaced) {
    displaced = 0;
    for (unsigned number = 1;; ++number) {
        const std::string suffix = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
        const std::size_t room = m_maxBytes > suffix.size() ? m_maxBytes - suffix.size() : 0;
        const std::string name = CutText(wanted, room, TextEncoding::Utf8) + suffix;
        std::uint16_t& owner = m_holders[UpperAscii(name)];
        if (owner != 0 && owner != holder && inUse(owner))
            continue;
        if (owner != 0 && owner != holder)
            displaced = owner;
        owner = holder;
        return name;
    }
}

void UniqueNames::release(std::uint16_t holder, const std::string& name) {
    const auto it = m_holders.find(UpperAscii(name));
    if (it != m_holders.end() && it->second == holder)
        m_holders.erase(it);
}

} // namespace tambrix::platform::kit
