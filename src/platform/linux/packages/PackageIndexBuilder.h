#pragma once

#include "platform/linux/packages/DpkgStatusFile.h"
#include "platform/linux/packages/PackageIndexFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tambrix::platform::linuxos::detail {

class RootedPathResolver;

// Collects the entries of every file list and makes the index bytes. Listed paths are resolved up to their
// last component (a listed symbolic link stays itself); entries that turn out to be directories of other
// entries are left out, and of two packages listing the same path the first in status order keeps it.
class PackageIndexBuilder {
public:
    explicit PackageIndexBuilder(RootedPathResolver& resolver) : m_resolver(resolver) {}

    // Adds the paths of one file list (the text of info/<package>.list) for package number `package`.
    void addList(std::uint32_t package, std::string list) { m_lists.emplace_back(package, std::move(list)); }

    // The index bytes for these packages (the records that addList numbered) and database stamps. Throws
    // std::length_error when the index would pass 4 GiB, and std::bad_alloc when memory runs out.
    std::string image(const std::string& dpkgRoot, const std::string& fileSystemRoot,
                      const DatabaseStamps& stamps, const std::vector<PackageRecord>& packages);

private:
    struct Listed {
        std::uint32_t directory;
        std::uint32_t package;
        std::string_view name; // into m_lists
        bool leftOut = false;
    };

    // Adds an entry to m_listed for each file path in one list text.
    void parseList(std::uint32_t package, std::string_view text);

    // Lays the index out: header, package, directory and file tables, string pool.
    std::string assemble(const std::string& dpkgRoot, const std::string& fileSystemRoot,
                         const DatabaseStamps& stamps, const std::vector<PackageRecord>& packages);

    // The directory number of a listed directory spelling. A spelling is resolved through its parent's, so
    // that each distinct directory costs one step of the resolver; a spelling with "." or ".." or an empty
    // component, or one nested deeper than any real tree, goes through the resolver whole.
    std::uint32_t directoryOf(std::string_view raw, int depth);

    // Orders the directories by canonical path and groups the entries by directory, sorted by name and then
    // by package inside each group; marks each repeated path after its first.
    void groupByDirectory();

    // Directories have no owner: leaves out every entry that names a directory of other entries, in its
    // canonical spelling or as listed (a directory that the file system has replaced by a link).
    void leaveOutDirectories();

    // The entries of group (directory position) `group` in m_listed.
    std::vector<Listed>::iterator groupBegin(std::uint32_t group);
    std::vector<Listed>::iterator groupEnd(std::uint32_t group);

    RootedPathResolver& m_resolver;
    std::vector<std::pair<std::uint32_t, std::string>> m_lists; // package number, list text
    std::vector<Listed> m_listed;
    std::vector<std::string> m_directories;                          // canonical paths by number
    std::unordered_map<std::string, std::uint32_t> m_directoryIds;   // canonical path -> number
    std::unordered_map<std::string, std::uint32_t> m_rawDirectories; // as listed -> number
    std::vector<std::uint32_t> m_order;                              // directory numbers in path order
    std::vector<std::uint32_t> m_rank;                               // number -> position in m_order
    std::vector<std::size_t> m_groupStart; // position -> first entry of its group in m_listed
    std::string m_key;
};

} // namespace tambrix::platform::linuxos::detail
