#pragma once

#include "platform/SystemServices.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tambrix::platform::kit {

// A walk over the records of one look at the machine. The walk shares them, so that a task walk per module
// copies nothing, and they stay as the look saw them while the back end looks again.
template <typename Entry> class SnapshotWalk final : public Walk<Entry> {
public:
    explicit SnapshotWalk(std::shared_ptr<const std::vector<Entry>> entries)
        : m_entries(std::move(entries)) {}
    bool next(Entry& entry) override {
        if (m_next >= m_entries->size())
            return false;
        entry = (*m_entries)[m_next++];
        return true;
    }

private:
    std::shared_ptr<const std::vector<Entry>> m_entries;
    std::size_t m_next = 0;
};

} // namespace tambrix::platform::kit
