#include "app/ServicesFactory.h"

#include "platform/ThisMachine.h"
#include "platform/simulated/SimulatedServices.h"
#include "platform/simulated/WorldFile.h"

namespace tambrix::app {

std::unique_ptr<platform::SystemServices> MakeServices(const std::optional<std::string>& worldFile) {
    if (!worldFile)
        return platform::MakeMachineServices();
    try {
        return std::make_unique<platform::simulated::SimulatedServices>(
            platform::simulated::LoadWorldFile(*worldFile));
    } catch (const platform::simulated::WorldFileError& error) {
        throw ServicesUnavailable(error.text());
    }
}

} // namespace tambrix::app
