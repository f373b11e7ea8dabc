/*
 * Chooses the back end: a world file name gives a simulated machine loaded from that file, and no
 * name ends in a std::runtime_error rather than a null pointer.
 */
#include "cli/ServicesFactory.h"

#include "survey/platform/simulated/SimulatedServices.h"
#include "survey/platform/simulated/WorldFile.h"

#include <stdexcept>

namespace tambrix::cli {

std::unique_ptr<platform::SystemServices> MakeServices(const std::optional<std::string>& worldFile) {
    if (worldFile)
        return std::make_unique<platform::simulated::SimulatedServices>(
            platform::simulated::LoadWorldFile(*worldFile));
    throw std::runtime_error("this machine's back end is not built yet");
}

} // namespace tambrix::cli
