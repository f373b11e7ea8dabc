// A world file: parsed, and when it describes a world, both snapshots of a check of its first program.
#include "FuzzSupport.h"

#include "base/RunTimeError.h"
#include "platform/simulated/SimulatedServices.h"
#include "platform/simulated/WorldFile.h"
#include "survey/ModuleSurvey.h"

using namespace tambrix;
using namespace tambrix::platform::simulated;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World world;
    try {
        world = ParseWorld(std::string(fuzz::text(data, size)), "w.json");
    } catch (const WorldFileError&) {
        return 0; // a bad world file: the command line prints its message and exits 2
    }
    const std::string program = world.programs.empty() ? std::string("C:\\A.EXE") : world.programs[0].path;
    SimulatedServices services(std::move(world), "/nonexistent");
    try {
        ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
        survey.TakeBeforeSnapshot(program);
        services.startProgram({program, platform::ShowCommand::Minimized, {}});
        survey.TakeAfterSnapshot(program);
    } catch (const RunTimeError&) {
        // a file date that is no date, a usage count out of range: reported by the check run
    }
    return 0;
}
