#include "platform/linux/packages/PackageDatabase.h"

#include "platform/linux/DatabaseFileIo.h"
#include "platform/linux/OwnedFolder.h"
#include "platform/linux/StandardErrorNote.h"
#include "platform/linux/packages/DpkgStatusFile.h"
#include "platform/linux/packages/PackageIndexBuilder.h"
#include "platform/linux/packages/PackageIndexFile.h"
#include "platform/linux/packages/RootedPathResolver.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

namespace tambrix::platform::linuxos {

using namespace detail;

namespace {

// Beyond any real index: a larger file is taken as damaged rather than read into memory.
constexpr std::size_t MaxIndexBytes = std::size_t{1} << 30;

} // namespace

struct PackageDatabase::State {
    State(std::string dpkg, std::string root, std::string cache)
        : dpkgRoot(std::move(dpkg)), fileSystemRoot(root.empty() ? "/" : std::move(root)),
          cacheDirectory(std::move(cache)), resolver(fileSystemRoot) {}

    // Loads the index from the cache, or builds it (and stores it) when the cached one is missing, stale
    // or damaged. Leaves `index` empty when the status file cannot be read.
    void load() {
        loaded = true;
        DatabaseStamps stamps;
        stamps[StatusFile] = stampOf(dpkgRoot + "/status");
        stamps[InfoDirectory] = stampOf(dpkgRoot + "/info");
        stamps[UpdatesDirectory] = stampOf(dpkgRoot + "/updates");
        stamps[RootDirectory] = stampOf(fileSystemRoot);
        if (!stamps[StatusFile].present)
            return;

        const std::string indexName = indexFileName(dpkgRoot, fileSystemRoot);
        std::string why;
        // Only a folder of the caller's own holds an index that is trusted, and takes a new one.
        std::optional<OwnedFolder> folder = OwnedFolder::open(cacheDirectory, false, why);
        const bool refused = !why.empty();
        if (refused)
            NoteCacheFolderRefused(cacheDirectory, why);
        if (folder) {
            auto bytes = folder->readOwnFile(indexName, MaxIndexBytes, why);
            if (!why.empty())
                NoteOnStandardError(cacheDirectory + '/' + indexName + " is ignored: it " + why);
            if (bytes) {
                auto cached = PackageIndex::fromBytes(std::move(*bytes));
                if (cached && cached->describes(stamps, dpkgRoot, fileSystemRoot)) {
                    index = std::move(cached);
                    return;
                }
            }
        }
        // The stamps were taken before reading, so a change made while the files are read leaves an index
        // that the next load finds stale.
        const auto packages = readInstalledPackages(dpkgRoot);
        if (!packages)
            return;
        PackageIndexBuilder builder(resolver);
        for (std::uint32_t package = 0; package < packages->size(); ++package) {
            if (auto list = readFileList(dpkgRoot, (*packages)[package]))
                builder.addList(package, std::move(*list));
        }
        std::string bytes = builder.image(dpkgRoot, fileSystemRoot, stamps, *packages);
        if (!folder && !refused)
            folder = OwnedFolder::open(cacheDirectory, true, why);
        if (folder)
            writeAtomically(*folder, indexName, bytes);
        else if (!why.empty())
            NoteCacheFolderRefused(cacheDirectory, why);
        index = PackageIndex::fromBytes(std::move(bytes));
    }

    std::optional<PackageFacts> find(const std::string& canonical) const {
        const std::size_t slash = canonical.rfind('/');
        if (slash == std::string::npos)
            return std::nullopt; // the root itself
        const std::string_view view = canonical;
        return index->find(view.substr(0, slash), view.substr(slash + 1));
    }

    std::string dpkgRoot;
    std::string fileSystemRoot;
    std::string cacheDirectory;
    bool loaded = false;
    std::optional<PackageIndex> index;
    RootedPathResolver resolver;
};

PackageDatabase::PackageDatabase(std::string dpkgRoot, std::string fileSystemRoot, std::string cacheDirectory)
    : m_state(std::make_unique<State>(std::move(dpkgRoot), std::move(fileSystemRoot),
                                      std::move(cacheDirectory))) {}

PackageDatabase::~PackageDatabase() = default;
PackageDatabase::PackageDatabase(PackageDatabase&&) noexcept = default;
PackageDatabase& PackageDatabase::operator=(PackageDatabase&&) noexcept = default;

std::optional<PackageFacts> PackageDatabase::ownerOf(const std::string& path) {
    if (!m_state || path.empty() || path.front() != '/' || path.size() >= PATH_MAX)
        return std::nullopt;
    try {
        if (!m_state->loaded)
            m_state->load();
        if (!m_state->index)
            return std::nullopt;
        // The file the path leads to first; then the path itself, for a link that a package lists but whose
        // target no package does.
        const std::string target = m_state->resolver.resolve(path, true);
        if (auto owner = m_state->find(target))
            return owner;
        const std::string itself = m_state->resolver.resolve(path, false);
        if (itself != target)
            return m_state->find(itself);
        return std::nullopt;
    } catch (const std::exception&) {
        // Only running out of memory (or an index past 4 GiB) gets here; a lookup reports that as no owner.
        return std::nullopt;
    }
}

} // namespace tambrix::platform::linuxos
