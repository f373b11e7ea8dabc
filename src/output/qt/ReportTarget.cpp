#include "output/qt/ReportTarget.h"

#include "base/LinkTarget.h"
#include "output/qt/ReportFileError.h"

#include <system_error>

namespace tambrix::qtoutput {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(const std::string& fileName, const std::string& reason) {
    throw ReportFileError("the report cannot be written to " + fileName + ": " + reason);
}

// Why a file of this type takes no report; empty for a regular file.
std::string refusalOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular:
        return {};
    case fs::file_type::directory:
        return "it is a directory";
    case fs::file_type::character:
    case fs::file_type::block:
        return "it is a device";
    case fs::file_type::fifo:
        return "it is a named pipe";
    case fs::file_type::socket:
        return "it is a socket";
    default:
        return "it is not a regular file";
    }
}

} // namespace

fs::path ReportTarget(const std::string& fileName) {
    const LinkTarget target = FindLinkTarget(fileName, LinkRule::Kernel);
    if (target.refusal == LinkRefusal::Planted)
        refuse(fileName, "it is another user's link in a sticky folder");
    if (target.refusal != LinkRefusal::None)
        refuse(fileName, "too many levels of symbolic links");
    std::error_code error;
    const fs::file_status status = fs::status(target.path, error);
    if (status.type() == fs::file_type::not_found) {
        // A link must name a file that is there: the report would otherwise make a file wherever it points.
        if (target.throughLink)
            refuse(fileName, "it is a link that leads nowhere");
        // A new file: its directory must be there (what stands in the path is found by following it).
        const fs::path directory =
            target.path.parent_path().empty() ? fs::path(".") : target.path.parent_path();
        if (!fs::is_directory(directory, error))
            refuse(fileName, "no such directory");
        return target.path;
    }
    if (error)
        refuse(fileName, error.message());
    if (const std::string reason = refusalOf(status.type()); !reason.empty())
        refuse(fileName, reason);
    return target.path;
}

} // namespace tambrix::qtoutput
