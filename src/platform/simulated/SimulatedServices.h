#pragma once

#include "platform/SystemServices.h"
#include "platform/simulated/World.h"

#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <unordered_map>

namespace tambrix::platform::simulated {

// The services of a simulated Windows 3.1 machine. Walks, launches and file facts come from the world;
// starting a listed program applies its onStart changes; each dispatch round counts, and modules whose
// unloadAfterDispatches has passed leave memory with their tasks. Tests may change the world between calls,
// and may derive from it to give its started program a process of the desktop (startedProcess()).
class SimulatedServices : public SystemServices {
public:
    explicit SimulatedServices(World world, std::string profileDirectory = {});

    TextEncoding textEncoding() const override { return TextEncoding::Windows1252; }
    PathRules pathRules() const override { return {'\\', true}; }

    std::unique_ptr<ModuleWalk> walkModules() override;
    std::unique_ptr<TaskWalk> walkTasks() override;
    std::vector<TaskEntry> tasksOfModule(std::uint16_t handle) override;
    std::uint16_t moduleHandleOf(const std::string& path) override;
    int moduleUsage(std::uint16_t handle) override;
    // Applies what the world says starting the file does; the arguments change nothing.
    StartedProcess startProgram(const StartRequest& request) override;

    bool fileExists(const std::string& path) override;
    std::unique_ptr<OpenedFile> openForReading(const std::string& path) override;
    std::vector<std::uint8_t> versionData(const std::string& path) override;

    IntlSection intlSection() override { return m_world.intl; }
    CalendarDate today() override;

    char currentDrive() override { return m_currentDirectory[0]; }
    void selectDrive(char letter) override;
    void changeDirectory(const std::string& path) override;
    std::string profileDirectory() override { return m_profileDirectory; }

    // The world's drives, the current one among them. A folder exists on one of them as its root, as one
    // of the world's directories or as a folder above one of those or above a file; its files are those
    // that are neither hidden nor system files, as fileExists() has it.
    std::vector<char> drives() override;
    std::optional<FolderListing> listFolder(const std::string& path) override;

    // Test knobs. A change made through world() is seen from the next call of the services on; the indexes
    // of the world are made again then.
    World& world() {
        m_worldChanged = true;
        return m_world;
    }
    const std::string& currentDirectory() const { return m_currentDirectory; }
    int dispatchRounds() const { return m_rounds; }
    // Every start request, in the order they came.
    const std::vector<StartRequest>& launches() const { return m_launches; }
    // Called at the end of every dispatch round with the round's number (from 1).
    void setOnDispatch(std::function<void(int)> onDispatch) { m_onDispatch = std::move(onDispatch); }

protected:
    void onDispatch() override;

private:
    std::string resolved(const std::string& path) const;
    // Removes the modules whose unloadAfterDispatches has come, with their tasks.
    void unloadDueModules();
    // The first file of the world at `path`, resolved against the current directory; nullptr when none is.
    const WorldFile* fileAt(const std::string& path);
    bool hasDrive(char letter) const;
    // Forgets every index when the world was changed through world().
    void noticeWorldChanges();
    void indexDueRounds();

    World m_world;
    std::string m_profileDirectory;
    std::string m_currentDirectory;               // absolute, with the current drive
    std::map<char, std::string> m_driveDirectory; // each drive's own current directory
    int m_rounds = 0;
    std::vector<StartRequest> m_launches;
    std::function<void(int)> m_onDispatch;
    // The places of the walks in progress, moved back when records before them leave.
    std::vector<std::size_t*> m_modulePlaces;
    std::vector<std::size_t*> m_taskPlaces;

    // Indexes of the world, so that no lookup walks a whole table: each is kept current as the tables change,
    // or made again when it is next needed.
    bool m_worldChanged = false;
    // The files by their resolved path in upper case (the first of equal paths), for one current directory.
    std::unordered_map<std::string, std::size_t> m_filesByPath;
    std::optional<std::string> m_filesIndexedFor;
    // The tasks of each module handle in walk order; made again after the task table changed.
    std::unordered_map<std::uint16_t, std::vector<TaskEntry>> m_tasksByModule;
    bool m_tasksIndexed = false;
    // The rounds at which modules are due to leave, earliest first.
    std::priority_queue<int, std::vector<int>, std::greater<>> m_dueRounds;
};

} // namespace tambrix::platform::simulated
