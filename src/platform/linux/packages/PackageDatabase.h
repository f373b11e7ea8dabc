#pragma once

#include "platform/PackageFacts.h"

#include <memory>
#include <optional>
#include <string>

namespace tambrix::platform::linuxos {

// Answers which installed Debian package owns a file, from the dpkg admin directory's own files: the
// status file (with the journal entries in updates/ that dpkg has not folded into it yet) and the
// info/<package>[:<arch>].list file lists. dpkg itself is never run.
//
// Paths are compared after resolving symbolic links under the file system root, so that the /usr-merged
// and the unmerged spelling of a file (/lib/x86_64-linux-gnu/libc.so.6, /usr/lib/x86_64-linux-gnu/libc.so.6)
// find the same owner whichever of them the file list and the caller use. Directories have no owner, and
// diversions are not taken into account: a path listed by two packages belongs to the first of them in the
// status file.
//
// Reading every file list costs about as much as one `dpkg -S`, so the resolved lookup table is kept in a
// compact index file under the cache directory. The index records the identity, size and modification time
// of the status file and the info/ and updates/ directories and is rebuilt (written to a temporary file
// and renamed into place) whenever one of them differs; a damaged index is rebuilt as well. The index is
// read and written only in a cache directory of the caller's own (see OwnedFolder); in another user's, or
// one reached through another user's link, it is rebuilt in memory, and an index file that is a link or
// another user's is not read; each says so in one line on standard error.
//
// The database is read on the first lookup and kept for the life of the object: create a new one to see
// later changes. Not safe for concurrent use from several threads.
class PackageDatabase {
public:
    // dpkgRoot: the dpkg admin directory ("/var/lib/dpkg"); fileSystemRoot: the root that listed paths and
    // symbolic links are resolved under ("/"); cacheDirectory: where the index file is kept, created when
    // missing ("" = keep no index file and read the database on every construction).
    PackageDatabase(std::string dpkgRoot, std::string fileSystemRoot, std::string cacheDirectory);
    ~PackageDatabase();
    PackageDatabase(PackageDatabase&&) noexcept;
    PackageDatabase& operator=(PackageDatabase&&) noexcept;

    // The installed package that owns `path` (an absolute path as a process maps it, resolved under the file
    // system root, a symbolic link in its last component included). nullopt when no installed package lists
    // it, when the path is not absolute, or when the database cannot be read. Never throws.
    std::optional<PackageFacts> ownerOf(const std::string& path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tambrix::platform::linuxos
