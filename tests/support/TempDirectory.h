/*
 * Gives a test its own directory for the life of one object, which the helpers fill through write
 * and locate through path.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tambrix::testing {

// A fresh directory under the system's temporary directory, removed with everything in it at the end.
class TempDirectory {
public:
    TempDirectory() {
        std::random_device random;
        // PrivateCupsServer cuts the first 13 characters, the length of this prefix, off the name
        // to build its queue name.
        m_path = std::filesystem::temp_directory_path() / ("tambrix-test-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDirectory() {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string write(const std::string& name, const std::string& text) const {
        const auto file = m_path / name;
        // The name may contain folders, as in "files/a".
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

} // namespace tambrix::testing
