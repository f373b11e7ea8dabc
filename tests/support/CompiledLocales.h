#pragma once

#include "support/TempDirectory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tambrix::testing {

// Where the C library's locale sources are (Debian's package locales).
inline const std::filesystem::path LocaleSources = "/usr/share/i18n/locales";

// True when locales can be compiled for a test: the sources and localedef are there.
inline bool LocalesCanBeCompiled() {
    return std::filesystem::exists(LocaleSources / "de_DE") &&
           std::system("command -v localedef >/dev/null 2>&1") == 0;
}

// One locale of the C library's sources, compiled for a test: `source` names the file in the source
// directory (with its modifier, "sr_RS@latin"), `charmap` the character set.
struct LocaleSource {
    std::string source;
    std::string charmap;
    // The name the locale is compiled under and asked for: "sr_RS.UTF-8@latin".
    std::string name() const {
        const std::size_t at = source.find('@');
        return source.substr(0, at) + "." + charmap + (at == std::string::npos ? "" : source.substr(at));
    }
};

// Compiles locales with localedef into a temporary directory to be named by LOCPATH, several at a time,
// so that no test needs locales installed on the machine. Those that do not compile are absent from it.
class CompiledLocales {
public:
    explicit CompiledLocales(const std::vector<LocaleSource>& locales) {
        std::atomic<std::size_t> next = 0;
        auto work = [&] {
            for (std::size_t i = next++; i < locales.size(); i = next++) {
                const LocaleSource& locale = locales[i];
                const std::string command = "localedef --no-archive -c -i '" + locale.source + "' -f '" +
                                            locale.charmap + "' '" + (path() / locale.name()).string() +
                                            "' >'" + (path() / (locale.name() + ".log")).string() + "' 2>&1";
                // A locale that does not compile is looked for in vain, so the status does not matter.
                [[maybe_unused]] const int status = std::system(command.c_str());
            }
        };
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            workers.emplace_back(work);
        for (std::thread& worker : workers)
            worker.join();
    }
    const std::filesystem::path& path() const { return m_directory.path(); }
    // True when the locale compiled.
    bool has(const LocaleSource& locale) const { return std::filesystem::exists(path() / locale.name()); }

private:
    const TempDirectory m_directory;
};

} // namespace tambrix::testing
