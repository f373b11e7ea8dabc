#include "app/SettingsFile.h"

#include "app/ServicesFactory.h"
#include "platform/ThisMachine.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace tambrix::app {
namespace {

namespace fs = std::filesystem;

// %APPDATA% set to a folder for the life of the object, through the wide call: the C library's narrow
// one takes the ANSI code page, which a user name of other letters is not in.
class AppDataFolder {
public:
    explicit AppDataFolder(const fs::path& folder) {
        if (const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0); length > 0) {
            m_old.emplace(length, L'\0');
            m_old->resize(::GetEnvironmentVariableW(L"APPDATA", m_old->data(), length));
        }
        ::SetEnvironmentVariableW(L"APPDATA", folder.wstring().c_str());
    }
    ~AppDataFolder() { ::SetEnvironmentVariableW(L"APPDATA", m_old ? m_old->c_str() : nullptr); }
    AppDataFolder(const AppDataFolder&) = delete;
    AppDataFolder& operator=(const AppDataFolder&) = delete;

private:
    std::optional<std::wstring> m_old;
};

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The settings as the window keeps them on Windows: TAMBRIX.INI in this machine's profile folder,
// %APPDATA%\Tambrix, on its store, under a user folder whose name is beyond the ANSI code page.
TEST(WindowsSettingsFile, IsWrittenInTheTambrixFolderOfAppDataWhichTheFirstSaveMakes) {
    const testing::TempDirectory temp;
    const fs::path appData = temp.path() / fs::path(L"J\u00F6rg \u6D4B\u8BD5") / "AppData" / "Roaming";
    fs::create_directories(appData);
    const AppDataFolder environment(appData);
    const std::string directory = MakeServices(std::nullopt)->profileDirectory();
    EXPECT_EQ(fs::path(fs::u8path(directory)), appData / "Tambrix");
    const fs::path ini = appData / "Tambrix" / "TAMBRIX.INI";

    const auto store = platform::MakeProfileStore();
    SettingsFile first(*store, directory);
    EXPECT_EQ(first.path(), directory + "\\TAMBRIX.INI");
    EXPECT_EQ(first.number(settings::Language), 2); // no file yet: the defaults
    first.write(settings::Programm, "C:\\Pr\xC3\xBC"
                                    "fung\\EDIT.EXE");
    first.write(settings::Language, 1);
    first.write(settings::WindowTop, -4);
    EXPECT_FALSE(fs::exists(appData / "Tambrix")); // nothing before the save
    first.save();
    EXPECT_EQ(contentOf(ini), "[Init]\r\nProgramm=C:\\Pr\xC3\xBC"
                              "fung\\EDIT.EXE\r\nLanguage=1\r\n\r\n[Window]\r\nTop=-4\r\n");

    // The next start reads them back; its save replaces the file, keeping what was edited by hand
    // meanwhile, and leaves no temporary or lock file behind.
    SettingsFile second(*store, directory);
    EXPECT_EQ(second.text(settings::Programm), "C:\\Pr\xC3\xBC"
                                               "fung\\EDIT.EXE");
    EXPECT_EQ(second.number(settings::Language), 1);
    EXPECT_EQ(second.number(settings::WindowTop), -4);
    std::ofstream(ini, std::ios::binary) << "; mine\r\n[Init]\r\nLanguage=1\r\n";
    second.write(settings::Language, 2);
    second.save();
    EXPECT_EQ(contentOf(ini), "; mine\r\n[Init]\r\nLanguage=2\r\n");
    EXPECT_EQ(entriesOf(appData / "Tambrix"), std::vector<std::string>{"TAMBRIX.INI"});
}

} // namespace
} // namespace tambrix::app
