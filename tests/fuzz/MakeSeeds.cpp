// Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/) from the project's own writers
// and fixtures: `make_fuzz_seeds OUTPUT_DIRECTORY PE_FIXTURE_DIRECTORY EXAMPLES_DIRECTORY`. Run by hand when
// a format changes; its output is checked in.
#include "FuzzSupport.h"
#include "base/FileContent.h"
#include "output/ResultDocument.h"
#include "output/TsvText.h"
#include "platform/linux/DigestCache.h"
#include "platform/linux/packages/PackageDatabase.h"
#include "platform/linux/proc/KindCache.h"
#include "support/LittleEndianBytes.h"
#include "support/TestWorld.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tambrix::fuzz::writeFile;

namespace {

// Built from the range and not from a pointer, so zero bytes inside the data are kept.
std::string asText(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string readFile(const fs::path& path) {
    // A file that can't be read gives an empty string, and the seed made from it is empty too; the
    // run goes on.
    return tambrix::ReadFileContent(path).value_or(std::string());
}

// A small NE image: MZ stub, NE header at 0x40, resource table at 0x80 (shift 4) with one version entry,
// the version resource at 0x100.
Bytes neImage(const Bytes& version) {
    // Exactly 0x100 zero bytes, so that the version data appended at the end starts at 0x100. The
    // fields set below have to stay inside this size, and the zeros after the one resource entry
    // end the table.
    Bytes image(0x100, 0);
    image[0] = 'M';
    image[1] = 'Z';
    // The dword at 0x3C of the MZ header leads to the NE header.
    tambrix::testing::putDword(image, 0x3C, 0x40);
    image[0x40] = 'N';
    image[0x41] = 'E';
    // The NE header counts this offset from its own start: 0x40 + 0x40 gives the table at 0x80.
    tambrix::testing::putWord(image, 0x40 + 0x24, 0x40);
    // Offsets and lengths in the table are in units of 1 << 4 = 16 bytes.
    tambrix::testing::putWord(image, 0x80, 4);          // alignment shift
    // The high bit marks a type given by number, here 0x10.
    tambrix::testing::putWord(image, 0x82, 0x8010);     // RT_VERSION
    tambrix::testing::putWord(image, 0x84, 1);          // one resource
    tambrix::testing::putWord(image, 0x8A, 0x100 >> 4); // its offset
    // Rounded up to whole units: 100 bytes would give (100 + 15) >> 4 = 7 units, or 112 bytes.
    tambrix::testing::putWord(image, 0x8C, static_cast<std::uint16_t>((version.size() + 15) >> 4));
    image.insert(image.end(), version.begin(), version.end());
    return image;
}

// A grid of two modules with the header row in `language`, as the window fills it.
tambrix::ResultGrid savedGrid(tambrix::Language language) {
    tambrix::ResultGrid grid;
    grid.setRowCount(3);
    // The loop below reads ColumnCount cells from each row, so ColumnCount must not go beyond 8.
    // The empty first row is never copied; it keeps the row numbers equal to those of the grid.
    const char* rows[3][8] = {{"", "", "", "", "", "", "", ""},
                              {"GDI", "Windows Operating System", "C:\\WINDOWS\\SYSTEM\\GDI.EXE", "3.10",
                               "220800", "10.03.92", "03:10", "5BFA"},
                              {"KERNEL", "Windows Operating System", "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE",
                               "3.10", "75490", "10.03.92", "03:10", "D2A7"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < tambrix::ResultGrid::ColumnCount; ++column)
            grid.setCell(column, row,
                         row == 0 ? tambrix::ColumnHeaderText(column, language) : rows[row][column]);
    return grid;
}

// The same modules as the JSON form writes them.
std::string savedJson() {
    tambrix::ResultDocument document;
    document.program = "C:\\WINDOWS\\WRITE.EXE";
    // A fixed time, so that running the program again gives the same bytes to check in.
    document.checkedAt = "2026-12-22T09:25:00+01:00";
    document.language = tambrix::Language::English;
    // GDI has the values it has in savedGrid, but KERNEL differs: 3.11 and 1C03 here, 3.10 and
    // D2A7 there. A comparison of the two forms thus meets both an unchanged and a changed module.
    document.modules = {
        {0x0237, "GDI", 20, "Windows Operating System", "3.10", "3.10", "C:\\WINDOWS\\SYSTEM\\GDI.EXE",
         220800, "10.03.92", "03:10", "1992-03-10T03:10:00+01:00", "5BFA", std::nullopt},
        {0x0117, "KERNEL", 31, "Windows Operating System", "3.11", "3.11", "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE",
         75490, "10.03.92", "03:10", "1992-03-10T03:10:00+01:00", "1C03", std::nullopt}};
    return tambrix::ResultJson(document);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_fuzz_seeds OUTPUT_DIRECTORY PE_FIXTURE_DIRECTORY EXAMPLES_DIRECTORY\n";
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path pe = argv[2];
    const fs::path examples = argv[3];
    const Bytes version = tambrix::testing::versionData("3.10", "Windows Operating System", "3.10");
    // The last argument replaces the usual key of the string table; the query in the "other-key"
    // seed has to name the same 04090000.
    const Bytes otherKey = tambrix::testing::versionData("1.0", "Tool", "1.0", "04090000");

    for (const char* name : {"standard64.dll", "plain32.exe", "twolanguages.dll", "noversion.dll"})
        writeFile(out / "pe_version_resource" / name, readFile(pe / name));
    writeFile(out / "ne_version_resource" / "version.exe", asText(neImage(version)));
    writeFile(out / "version_block" / "standard", asText(version));
    writeFile(out / "version_block" / "other-key",
              "\\StringFileInfo\\04090000\\ProductName\n" + asText(otherKey));

    // The entries vary on purpose: an empty value, blanks around "=", and values in double and in
    // single quotes.
    writeFile(out / "profile_file" / "win.ini",
              "; settings\r\n[windows]\r\nload=\r\n\r\n[intl]\r\nsShortDate=dd.MM.yy\r\nsDate = .\r\n"
              "sTime=\":\"\r\niTime=1\r\niTLZero='1'\r\n[Init]\r\nLanguage=1\r\n");

    // DpkgDatabaseFuzz.cpp splits this at "\n--list--\n". The marker takes one line feed with it,
    // so the status part still ends in a line end of its own. The second package is deinstalled,
    // which gives the reader a record to skip.
    writeFile(
        out / "dpkg_database" / "one-package",
        "Package: libc6\nStatus: install ok installed\nArchitecture: amd64\nMulti-Arch: same\n"
        "Version: 2.36-9+deb12u4\n\nPackage: gone\nStatus: deinstall ok config-files\nVersion: 1\n"
        "\n--list--\n/.\n/usr\n/usr/lib\n/usr/lib/x86_64-linux-gnu/libc.so.6\n/lib64/ld-linux-x86-64.so.2\n");

    // An index file as the package database writes it into its cache.
    {
        // The scratch directory is removed at exit, so the index has to be copied to the output
        // before then.
        const fs::path top = tambrix::fuzz::scratchDirectory() / "index";
        writeFile(top / "admin" / "status",
                  "Package: libc6\nStatus: install ok installed\nArchitecture: amd64\nVersion: 2.36-9\n");
        writeFile(top / "admin" / "info" / "libc6.list",
                  "/usr\n/usr/lib\n/usr/lib/libc.so.6\n/usr/bin/ldd\n");
        fs::create_directories(top / "root");
        // The answer isn't needed: the query makes the database build its index and write it to
        // the cache directory. The status file and the file list must be in place before it.
        tambrix::platform::linuxos::PackageDatabase database(
            (top / "admin").string(), (top / "root").string(), (top / "cache").string());
        (void)database.ownerOf("/usr/lib/libc.so.6");
        // The name of the cache file isn't relied on. Each file found is written to the same seed,
        // so this expects the cache to hold one.
        for (const auto& entry : fs::directory_iterator(top / "cache"))
            writeFile(out / "package_index" / "libc6.index", readFile(entry.path()));
    }

    {
        using tambrix::platform::linuxos::ExecutableKind;
        using tambrix::platform::linuxos::KindCache;
        // Written by the cache's own serializer, so a run after a change of format brings the seed
        // up to date.
        writeFile(
            out / "kind_cache" / "three-kinds",
            KindCache::serialize(
                {{{0x801, 1835034, 43416, 1700000000123456789, 1700000000123456789}, ExecutableKind::Elf},
                 {{0xfd00, 917631, 1922136, 1690000000, 1695000000}, ExecutableKind::Pe},
                 {{0x1f, 33, 7, 0, 0}, ExecutableKind::Other}}));
    }

    {
        using tambrix::platform::linuxos::DigestCache;
        // The two times of the first file differ in their last digit only, which a detour through
        // a double would lose. With the sizes in DigestCacheFuzz.cpp, a header of 24 bytes and
        // entries of 88, two files make 24 + 2 * 88 = 200 bytes.
        writeFile(
            out / "digest_cache" / "two-files",
            DigestCache::serialize({{{{0x801, 1835034}, 43416, 1700000000123456789, 1700000000123456790},
                                     {{0xba, 0x78, 0x16, 0xbf}, {0x90, 0x01, 0x50, 0x98}}},
                                    {{{0xfd00, 917631}, 0, 1690000000, 1695000000}, {}}}));
    }

    // The doubled backslash puts the four characters \012 into the line, the way the kernel writes
    // a line feed in a path, and not a real line feed that would break the line in two.
    writeFile(out / "maps_line" / "maps",
              "55d0c5a00000-55d0c5a28000 r--p 00000000 08:01 1835034                    /usr/bin/cat\n"
              "7f1c2a400000-7f1c2a428000 r-xp 00028000 fd:00 917631  /usr/lib/x86_64-linux-gnu/libc.so.6\n"
              "7f1c2a600000-7f1c2a601000 rw-s 00000000 00:01 2048   /memfd:wayland (deleted)\n"
              "7f1c2a700000-7f1c2a701000 r-xp 00000000 00:1f 33     /tmp/a\\012b (deleted)\n"
              "7ffd1c9f0000-7ffd1ca11000 rw-p 00000000 00:00 0                          [stack]\n");

    for (const char* name : {"win31.json", "running-copy.json"})
        writeFile(out / "world_file" / name, readFile(examples / name));
    writeFile(
        out / "world_file" / "small.json",
        R"({"intl":{"iTime":"0"},"modules":[{"handle":1,"name":"A","usage":1,"path":"A.DLL",)"
        R"("unloadAfterDispatches":2}],"tasks":[{"module":1,"name":"A"}],"files":[{"path":"C:\\A.DLL",)"
        R"("size":1,"stamp":406425600,"version":")" +
            [&] {
                // Two digits a byte, the high half first: 0x4E becomes "4e". The lambda is called
                // on the spot, so its result lands between the two pieces of JSON.
                std::string hex;
                for (std::uint8_t byte : version)
                    hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
                return hex;
            }() +
            R"("}],"programs":[{"path":"A.DLL","onStart":{"load":[{"handle":2,"name":"B","path":"C:\\A.DLL"}],)"
            R"("use":[{"handle":1}],"tasks":[{"module":2,"name":"B"}]}}]})");

    {
        const std::string english = tambrix::TsvText(savedGrid(tambrix::Language::English));
        const std::string german = tambrix::TsvText(savedGrid(tambrix::Language::German));
        writeFile(out / "saved_result" / "english.tsv", english);
        // The same table behind a UTF-8 byte-order mark.
        writeFile(out / "saved_result" / "german-with-mark.tsv", "\xEF\xBB\xBF" + german);
        writeFile(out / "saved_result" / "result.json", savedJson());
        // The saved result comes first and the new one after the marker line.
        writeFile(out / "saved_result" / "tsv-against-json", english + "\n--new--\n" + savedJson());
    }

    // The lines follow the key order in DateTimeFuzz.cpp: sShortDate, sDate, sTime, iTime,
    // iTLZero, s1159, s2359, then the date and the time. The two empty lines are the designators;
    // without one of them the date would be taken for s2359.
    writeFile(out / "date_time" / "german", "dd.MM.yyyy\n.\n:\n1\n1\n\n\n22.12.2026\n09:25:00\n");
    writeFile(out / "date_time" / "us", "m/d/yy\n/\n:\n0\n0\nam\npm\n12/22/26\n12:05 pm\n");

    // The order is that of LocaleFormatsFuzz.cpp: date, time, twelve-hour time, then the two
    // designators, which are empty here.
    writeFile(out / "locale_formats" / "german", "%d.%m.%Y\n%T\n%I:%M:%S %p\n\n\n");
    writeFile(out / "locale_formats" / "us", "%m/%d/%Y\n%r\n%I:%M:%S %p\nAM\nPM\n");
    return 0;
}
