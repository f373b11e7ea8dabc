/*
 * Lists the deleted files that processes still map executable, by walking the pid folders in
 * ascending order and parsing each maps text line by line. A line that qualifies yields one entry,
 * with the program's path looked up through the exe link and the time taken from the mapping's
 * map_files entry. A process whose maps cannot be read adds nothing, and a failed stat() only
 * leaves the time unset.
 */
#include "platform/linux/proc/ReplacedFiles.h"

#include "base/FileContent.h"
#include "platform/linux/proc/ProcScanner.h"
#include "platform/linux/proc/RunningProcesses.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace tambrix::platform::linuxos {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

std::vector<int> processIds(const std::string& procRoot) {
    std::vector<int> pids;
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(procRoot.c_str()));
    if (!directory)
        return pids;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        // At most nine digits keeps std::stoi within int: 999999999 fits, while a longer run of
        // digits could throw.
        if (name.empty() || name.size() > 9 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        pids.push_back(std::stoi(std::string(name)));
    }
    // readdir() promises no order, and the result's order by pid rests on this sort.
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The map_files entry of a mapping, "START-END" in lowercase hexadecimal without leading zeros.
std::string mapFileOf(const std::string& procRoot, int pid, const MapsLine& line) {
    char range[40];
    std::snprintf(range, sizeof range, "%llx-%llx", static_cast<unsigned long long>(line.start),
                  static_cast<unsigned long long>(line.end));
    return procRoot + '/' + std::to_string(pid) + "/map_files/" + range;
}

} // namespace

std::vector<ReplacedFileUse> FindReplacedFileUses(const std::string& procRoot) {
    std::vector<ReplacedFileUse> uses;
    for (const int pid : processIds(procRoot)) {
        // A maps file tells no size of its own: it is read to its end.
        const FileContent maps = ReadFileContent(procRoot + '/' + std::to_string(pid) + "/maps");
        if (!maps)
            continue;
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        std::string program;
        bool named = false;
        std::string_view rest = *maps;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const std::string_view text = rest.substr(0, end);
            // A last line without a line feed gives npos, and the whole rest is then consumed so
            // that the loop ends.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            const std::optional<MapsLine> line = ParseMapsLine(text);
            // The insert comes last, so only deleted executable mappings are remembered: a
            // read-only mapping of the same file listed earlier does not hide its executable one.
            if (!line || !line->deleted || !line->executable ||
                !seen.insert({line->device, line->inode}).second)
                continue;
            if (!named) {
                program = ExecutableOf(procRoot, pid);
                named = true;
            }
            ReplacedFileUse use{pid, program, DecodeMapsPath(line->path), std::nullopt};
            struct stat mapped {};
            if (::stat(mapFileOf(procRoot, pid, *line).c_str(), &mapped) == 0)
                use.goneSince = static_cast<std::int64_t>(mapped.st_ctim.tv_sec);
            uses.push_back(std::move(use));
        }
    }
    return uses;
}

} // namespace tambrix::platform::linuxos
