#include "platform/kit/ProfileFile.h"

#include "base/FileContent.h"
#include "formats/ProfileDocument.h"

namespace tambrix::platform::kit {

namespace {

// A file that cannot be read, or is refused (no regular file, too large), reads as an empty profile.
ProfileDocument load(const std::string& file) {
    return ProfileDocument(ReadRegularFile(file, kLargestProfileFile).value_or(std::string()));
}

} // namespace

std::optional<IntlSection> ReadProfileSection(const std::string& file, const std::string& section) {
    return load(file).section(section);
}

} // namespace tambrix::platform::kit
