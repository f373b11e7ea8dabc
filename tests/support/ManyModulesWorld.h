#pragma once

#include "support/TestWorld.h"

#include <cstdio>
#include <string>

namespace tambrix::testing {

// The small machine with a program C:\APPS\BIG.EXE that loads `count` libraries of its own,
// BIGLIB0001.DLL and onwards, each with a version resource, so that its check has `count` + 1 rows.
inline World manyModulesWorld(int count) {
    World world = smallWorld();
    WorldProgram big;
    big.path = "C:\\APPS\\BIG.EXE";
    world.files.push_back({big.path, 123456, stamp(1996, 5, 17, 9, 30), false, false, false,
                           versionData("4.0", "Big Suite", "4.0.1")});
    big.load.push_back({0x2000, "BIG", 1, big.path, {}});
    big.tasks.push_back({0x2000, "BIG"});
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "BIGLIB%04d", i);
        const std::string path = std::string("C:\\APPS\\") + name + ".DLL";
        world.files.push_back({path, static_cast<std::uint32_t>(1000 + 37 * i),
                               stamp(1996, 5, 1 + i % 28, 8, i % 60), false, false, false,
                               versionData("4.0." + std::to_string(i), "Big Suite", "4.0.1")});
        big.load.push_back({static_cast<std::uint16_t>(0x2000 + 16 * i), name, 1, path, {}});
    }
    world.programs.push_back(big);
    return world;
}

} // namespace tambrix::testing
