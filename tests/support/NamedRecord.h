#pragma once

#include "survey/ModuleRecord.h"

#include <cstdint>
#include <string>

namespace tambrix::testing {

// A module record that only has a name and a handle, for the tests of the snapshot lists.
inline ModuleRecord named(const std::string& name, std::uint16_t handle) {
    ModuleRecord record;
    record.Name = name;
    record.hModule = handle;
    return record;
}

} // namespace tambrix::testing
