#pragma once

#include "survey/platform/SystemServices.h"
#include "survey/platform/simulated/World.h"

#include <functional>
#include <map>

namespace tambrix::platform::simulated {

// The services of a simulated Windows 3.1 machine. Walks, launches and file facts come from the world;
// starting a listed program applies its onStart changes; each dispatch round counts, and modules whose
// unloadAfterDispatches has passed leave memory with their tasks. Tests may change the world between calls.
class SimulatedServices final : public SystemServices {
public:
    explicit SimulatedServices(World world, std::string profileDirectory = {});

    TextEncoding textEncoding() const override { return TextEncoding::Windows1252; }
    PathRules pathRules() const override { return {'\\', true}; }

    std::unique_ptr<ModuleWalk> walkModules() override;
    std::unique_ptr<TaskWalk> walkTasks() override;
    std::uint16_t moduleHandleOf(const std::string& path) override;
    int moduleUsage(std::uint16_t handle) override;
    void startProgram(const std::string& path, ShowCommand show) override;

    bool fileExists(const std::string& path) override;
    std::unique_ptr<OpenedFile> openForReading(const std::string& path) override;
    std::vector<std::uint8_t> versionData(const std::string& path) override;

    IntlSection intlSection() override { return m_world.intl; }
    void today(int& year, int& month, int& day) override;

    char currentDrive() override { return m_currentDirectory[0]; }
    void selectDrive(char letter) override;
    void changeDirectory(const std::string& path) override;
    std::string profileDirectory() override { return m_profileDirectory; }

    // Test knobs.
    World& world() { return m_world; }
    const std::string& currentDirectory() const { return m_currentDirectory; }
    int dispatchRounds() const { return m_rounds; }
    struct Launch {
        std::string path;
        ShowCommand show;
    };
    const std::vector<Launch>& launches() const { return m_launches; }
    // Called at the end of every dispatch round with the round's number (from 1).
    void setOnDispatch(std::function<void(int)> onDispatch) { m_onDispatch = std::move(onDispatch); }

protected:
    void onDispatch() override;

private:
    std::string resolved(const std::string& path) const;
    // Removes the modules whose unloadAfterDispatches has come, with their tasks.
    void unloadDueModules();
    const WorldFile* fileAt(const std::string& path) const;

    World m_world;
    std::string m_profileDirectory;
    std::string m_currentDirectory;              // absolute, with the current drive
    std::map<char, std::string> m_driveDirectory; // each drive's own current directory
    int m_rounds = 0;
    std::vector<Launch> m_launches;
    std::function<void(int)> m_onDispatch;
    // The places of the walks in progress, moved back when records before them leave.
    std::vector<std::size_t*> m_modulePlaces;
    std::vector<std::size_t*> m_taskPlaces;
};

} // namespace tambrix::platform::simulated
