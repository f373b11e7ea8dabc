/*
 * Answers each profile query from a fresh read of the file, parsed into a ProfileDocument that
 * lasts for that one call.
 */
#include "survey/platform/ProfileFile.h"

#include "survey/platform/ProfileDocument.h"

#include <fstream>
#include <iterator>

namespace tambrix::platform {

namespace {

ProfileDocument load(const std::string& file) {
    // A file that cannot be opened reads as empty text, so the query runs on an empty document
    // instead of failing.
    std::ifstream in(file, std::ios::binary);
    return ProfileDocument(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

} // namespace

std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& defaultValue) {
    return load(file).readString(section, key, defaultValue);
}

std::optional<IntlSection> ReadProfileSection(const std::string& file, const std::string& section) {
    return load(file).section(section);
}

} // namespace tambrix::platform
