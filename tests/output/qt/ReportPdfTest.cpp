/*
 * Writes a checked grid as a PDF report to the real file system and judges the outcome from
 * outside: by the text read back from the PDF, the error message, and the names, kinds, contents
 * and modes left in the directory. Each test gets its grid by running a check on a simulated
 * machine and writes into a temporary directory. What the tests hold in common is that a report
 * grows in a temporary file and takes its final name by a rename at the very end. A refusal, a
 * stop or an error therefore has to leave the target as it was and no temporary file behind.
 */
#include "output/qt/ReportPdf.h"

#include "base/RunTimeError.h"
#include "check/CheckRun.h"
#include "check/FillResultGrid.h"
#include "output/qt/ReportFileError.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/CommandOutput.h"
#include "support/FakeView.h"
#include "support/ManyModulesWorld.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace tambrix::qtoutput {
namespace {

namespace fs = std::filesystem;

// Google Test builds a new fixture object for each test, so the directory starts out empty and a
// test can list everything in it and compare.
class ReportPdfTest : public ::testing::Test {
protected:
    // The grid after checking C:\APPS\BIG.EXE on a machine where it loads `libraries` libraries.
    ResultGrid checkedGrid(int libraries) {
        platform::simulated::SimulatedServices services{testing::manyModulesWorld(libraries), "/nonexistent"};
        ModuleSurvey survey{services, DateTimeFormats(services.intlSection())};
        ResultGrid grid;
        // The headings take row 0 before the check fills in the modules, which is why the tests
        // walk the rows from 1 on.
        SetColumnHeaders(grid, Language::English, services.textEncoding());
        testing::FakeView view;
        view.path = "C:\\APPS\\BIG.EXE";
        services.setMessagePump(&view);
        CheckRun run{survey, grid, view};
        // EXPECT rather than ASSERT: the ASSERT macros return without a value and so do not
        // compile in a function that returns a grid.
        EXPECT_EQ(run.click(), RunOutcome::Finished);
        return grid;
    }
    // Leaves out the stop callback that WriteReportPdf can take, so a test that wants to interrupt
    // a report has to call WriteReportPdf itself.
    void write(const std::string& file, const ResultGrid& grid, Language language = Language::English) {
        WriteReportPdf(file, language, grid, "C:\\APPS\\BIG.EXE", settings);
    }
    // Lists dot files too, which is how a forgotten temporary file shows up, but does not descend
    // into subfolders. The order is whatever the directory yields, so a test that expects several
    // names sorts them first.
    std::vector<std::string> filesInDirectory() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Must stay declared before the settings: members are initialised in the order of their
    // declaration, and the settings are built from these formats.
    DateTimeFormats formats{{{"sShortDate", "dd.MM.yy"}, {"sDate", "."}, {"iTime", "1"}, {"iTLZero", "1"}}};
    // A fixed moment makes the title predictable: 2026-12-22 at 7:05:09 becomes "22.12.26
    // 07:05:09" with the formats above.
    ReportSettings settings{formats, TextEncoding::Windows1252, {{2026, 12, 22}, {7, 5, 9}}};
    testing::TempDirectory directory;
};

TEST_F(ReportPdfTest, ALongResultFillsSeveralLandscapePagesEachWithTitleAndHeadings) {
    const ResultGrid grid = checkedGrid(150);
    ASSERT_EQ(grid.rowCount(), 1 + 151); // the header, BIG and its libraries
    const std::string file = (directory.path() / "report.pdf").string();
    write(file, grid);

    const int pages = std::stoi(testing::PdfInfo(file, "Pages"));
    EXPECT_GE(pages, 3);
    EXPECT_NE(testing::PdfInfo(file, "Page size").find("842 x 595"), std::string::npos); // A4 landscape
    const std::string title = "Modules in use by C:\\APPS\\BIG.EXE on 22.12.26 07:05:09";
    std::string all;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        // Reads one page at a time, since a title or heading found somewhere in the whole text
        // would not prove that it is repeated on every page.
        const std::string text = testing::PdfText(file, page, page);
        EXPECT_NE(text.find(title), std::string::npos);
        for (const char* heading : {"Name", "Productname", "Filename", "Size", "Date", "Time", "Check"})
            EXPECT_NE(text.find(heading), std::string::npos) << heading;
        all += text;
    }
    // Which page a row lands on is left open, so the rows are looked up in the joined text of all
    // pages. The column comes first in cell(), then the row.
    for (int row = 1; row < grid.rowCount(); ++row) {
        EXPECT_NE(all.find(grid.cell(0, row)), std::string::npos) << grid.cell(0, row);
        EXPECT_NE(all.find(grid.cell(2, row)), std::string::npos) << grid.cell(2, row);
        EXPECT_NE(all.find(grid.cell(7, row)), std::string::npos) << grid.cell(7, row);
    }
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"report.pdf"}); // no temporary file stays
}

TEST_F(ReportPdfTest, AReportThatCannotBeWrittenLeavesNoFileUnderItsName) {
    const ResultGrid grid = checkedGrid(3);
    // A regular file in the place of a folder: a path that goes on below it must be refused just
    // as one through a missing folder is.
    const std::string aFile = directory.write("plain.txt", "not a directory");
    struct Case {
        std::string file;
        std::string reason;
    };
    // The kernel lets nobody create files in /proc, not even root, so the last case fails under
    // any user.
    const Case cases[] = {
        {(directory.path() / "missing" / "r.pdf").string(), "no such directory"},
        {aFile + "/r.pdf", "no such directory"},
        {directory.path().string(), "it is a directory"},
        {"/proc/tambrix-report.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            write(c.file, grid);
            ADD_FAILURE() << "written";
        } catch (const ReportFileError& error) {
            EXPECT_NE(std::string(error.what()).find("the report cannot be written to " + c.file),
                      std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        // Asks for a regular file and not for mere existence, because the target that is itself a
        // directory is still there afterwards.
        EXPECT_FALSE(fs::is_regular_file(c.file));
    }
}

TEST_F(ReportPdfTest, OnlyARegularFileOrANewOneIsReplacedAndEverythingElseStaysAsItIs) {
    const ResultGrid grid = checkedGrid(3);
    const fs::path top = directory.path();
    // Nobody reads from this pipe, so a plain open for writing would block the test; the report
    // has to recognise the kind of file and refuse.
    ASSERT_EQ(::mkfifo((top / "fifo").c_str(), 0644), 0);
    // Making a device node takes a privilege. The outcome is kept so that without it only this one
    // case is skipped, not the whole test.
    const bool device = ::mknod((top / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (top / "socket").c_str());
    // The bind is what creates the socket's entry in the directory.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(top / "folder");
    fs::create_symlink("fifo", top / "link-to-fifo");
    fs::create_symlink("folder", top / "link-to-folder");
    // Two links that dangle in different ways: here the folder is missing too, while link-to-new
    // lacks only the file in a folder that exists. Both are refused, so a report never comes into
    // being through a link.
    fs::create_symlink("missing/r.pdf", top / "link-into-nowhere");
    fs::create_symlink("folder/new.pdf", top / "link-to-new");
    fs::create_symlink("loop", top / "loop");
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"fifo", "it is a named pipe"},
        {"null", "it is a device"},
        {"socket", "it is a socket"},
        {"folder", "it is a directory"},
        {"link-to-fifo", "it is a named pipe"},
        {"link-to-folder", "it is a directory"},
        {"link-into-nowhere", "it is a link that leads nowhere"},
        {"link-to-new", "it is a link that leads nowhere"},
        {"loop", "too many levels of symbolic links"},
    };
    // Takes the kind of each entry itself without following links, so a link replaced by a regular
    // file would show as a difference. Sorting makes two snapshots comparable.
    const auto kinds = [&] {
        std::vector<std::pair<std::string, fs::file_type>> found;
        for (const auto& entry : fs::directory_iterator(top))
            found.emplace_back(entry.path().filename().string(), entry.symlink_status().type());
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto before = kinds();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "null" && !device) {
            std::cout << "skipped (mknod needs root): a device\n";
            continue;
        }
        const std::string file = (top / c.name).string();
        try {
            write(file, grid);
            ADD_FAILURE() << "written";
        } catch (const ReportFileError& error) {
            EXPECT_EQ(std::string(error.what()), "the report cannot be written to " + file + ": " + c.reason);
        }
    }
    EXPECT_EQ(kinds(), before) << "nothing replaced, nothing left behind";
    ::close(socket);

    // A link to a regular file: the report goes where it points, and the link stays.
    directory.write("folder/old.pdf", "the previous report");
    fs::create_symlink("folder/old.pdf", top / "link-to-old");
    write((top / "link-to-old").string(), grid);
    EXPECT_TRUE(fs::is_symlink(top / "link-to-old"));
    EXPECT_NE(testing::PdfText((top / "folder" / "old.pdf").string()).find("BIGLIB0003"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(top / "folder"), {}), 1) << "no temporary file";
}

// Another user's link in a sticky, world-writable folder such as /tmp is not followed, as the kernel's
// fs.protected_symlinks does not follow it: the report would otherwise replace whatever file that user
// points it at, a file of root's among them. The folder's owner's links and the caller's own are followed,
// and so are anyone's in a folder that is not sticky or not writable by all.
TEST_F(ReportPdfTest, ALinkInAStickyFolderIsFollowedOnlyWhenTheCallerOrTheFolderOwnerMadeIt) {
    // Giving a file to another user takes root. It also fixes the caller's user ID as 0, which the
    // table below relies on.
    if (::geteuid() != 0)
        GTEST_SKIP() << "links and folders of another user are made by root";
    const ResultGrid grid = checkedGrid(3);
    const fs::path top = directory.path();
    const std::string secret = directory.write("private/secret", "root's own");
    ::chmod(secret.c_str(), 0600);
    constexpr uid_t kOther = 65534;
    // A link is refused only if the folder is both sticky and writable by all, and the link's
    // owner is neither the caller (0) nor the folder's owner. With 01777, folder owner 0 and link
    // owner 65534 it is refused; make 65534 the folder's owner as well and it is followed. 01775
    // lacks the write bit for others, 0777 the sticky bit.
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky folder", 01777, 0, kOther, false},
        {"another user's link in a sticky folder of a third", 01777, 4242, kOther, false},
        {"the caller's own link in a sticky folder", 01777, 4242, 0, true},
        {"the folder owner's link in a sticky folder", 01777, kOther, kOther, true},
        {"another user's link in a folder that is not sticky", 0777, 0, kOther, true},
        {"another user's link in a sticky folder that others cannot write", 01775, 0, kOther, true},
        {"another user's link to the folder, on the way to the file", 01777, 0, kOther, false},
    };
    // Raised before use, so it runs from 1 and equals the table's size in the last case. That row
    // is treated as the link on the way to the file and must stay last.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = top / ("shared" + std::to_string(++index));
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, 0), 0);
        // The mode is set explicitly because the umask would take write permission for others away
        // from a newly created folder.
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        // The link names the file, or (on the way) the folder that holds it.
        const bool onTheWay = index == static_cast<int>(std::size(cases));
        const fs::path link = folder / (onTheWay ? "private" : "report.pdf");
        fs::create_symlink(onTheWay ? fs::path(secret).parent_path() : fs::path(secret), link);
        // Changes the owner of the link itself; chown would follow it and give away the file or
        // folder behind it.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        const std::string file = onTheWay ? (link / "secret").string() : link.string();
        // Restored for every case, because a link that is followed has its target replaced by a
        // PDF, and a refused case compares the content.
        directory.write("private/secret", "root's own");
        if (c.followed) {
            write(file, grid);
            EXPECT_NE(testing::PdfText(secret).find("BIGLIB0003"), std::string::npos);
        } else {
            try {
                write(file, grid);
                ADD_FAILURE() << "written";
            } catch (const ReportFileError& error) {
                EXPECT_EQ(std::string(error.what()), "the report cannot be written to " + file +
                                                         ": it is another user's link in a sticky folder");
            }
            std::ifstream in(secret, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "root's own");
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

TEST_F(ReportPdfTest, AStopRequestedAfterAPageOrBeforeTheRenameLeavesTheOldFile) {
    const ResultGrid grid = checkedGrid(150);
    const std::string file = directory.write("report.pdf", "the previous report");
    int asked = 0;
    // A first run to another name only counts how often the callback is asked. The runs below use
    // the same grid and settings, so the last number stands for the question before the rename.
    WriteReportPdf((directory.path() / "counted.pdf").string(), Language::English, grid, "C:\\APPS\\BIG.EXE",
                   settings, [&] {
                       ++asked;
                       return false;
                   });
    // Removed so that the listings below can expect report.pdf alone.
    fs::remove(directory.path() / "counted.pdf");
    ASSERT_GE(asked, 3) << "after each page but the last, and once before the rename";
    for (const int stopAt : {1, asked}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        // The callback says yes exactly once, at the chosen call, so the report has to stop on
        // that answer and cannot wait for a second one.
        EXPECT_THROW(WriteReportPdf(file, Language::English, grid, "C:\\APPS\\BIG.EXE", settings,
                                    [&] { return ++calls == stopAt; }),
                     ReportStopped);
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the previous report");
        EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"report.pdf"});
    }
}

TEST_F(ReportPdfTest, ALayoutErrorKeepsTheOldFileAndRemovesTheUnfinishedOne) {
    const std::string file = directory.write("report.pdf", "the previous report");
    ResultGrid grid = checkedGrid(3);
    grid.setCell(0, 1, std::string(20000, 'W')); // its column ends beyond 32767 design units
    EXPECT_THROW(write(file, grid), RangeError);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the previous report");
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"report.pdf"});

    write(file, checkedGrid(3)); // and the next report is written over it
    EXPECT_NE(testing::PdfText(file).find("BIGLIB0003"), std::string::npos);
}

// A report killed in the middle (SIGKILL) leaves its temporary file; the next report to that name removes
// it, as the caches remove theirs, and nothing that a report still writes or that is not such a leftover.
TEST_F(ReportPdfTest, TheTemporaryFilesOfKilledReportsAreRemovedByTheNextReport) {
    const std::string file = (directory.path() / "report.pdf").string();
    // Only the first two are leftovers of this report: a dot, its name, a dot and six characters.
    // The others differ by one trait each: five characters at the end, another report's name, no
    // leading dot.
    for (const char* name : {".report.pdf.Ab3xYz", ".report.pdf.q1w2e3", ".report.pdf.short",
                             ".other.pdf.Ab3xYz", "report.pdf.Ab3xYz"})
        directory.write(name, "%PDF-1.4 cut off");
    // One that a report still writes: it holds the lock.
    const int held = ::open(directory.write(".report.pdf.Held00", "writing").c_str(), O_RDONLY | O_CLOEXEC);
    // A flock lock belongs to the open file, not to the process, so it also shuts out the report
    // written below by this same process. The descriptor stays open until the names are compared,
    // as closing it would drop the lock.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // A link of that name is no leftover of ours.
    fs::create_symlink(directory.path() / "other.pdf", directory.path() / ".report.pdf.Link00");

    write(file, checkedGrid(3));
    std::vector<std::string> names = filesInDirectory();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{".other.pdf.Ab3xYz", ".report.pdf.Held00", ".report.pdf.Link00",
                                        ".report.pdf.short", "report.pdf", "report.pdf.Ab3xYz"}));
    ::close(held);
}

// A new report has the mode that the umask gives a new file; a report that replaces a file keeps its mode
// (without set-user-ID and set-group-ID bits).
TEST_F(ReportPdfTest, ANewReportHonoursTheUmaskAndAReplacedFileKeepsItsMode) {
    const ResultGrid grid = checkedGrid(3);
    // Without an existing file the mode is 0666 less the umask: 077 gives 0600, 022 gives 0644,
    // 002 gives 0664. With one the umask plays no part: 0644 stays 0644 even under 077, and 04755
    // loses only its set-user-ID bit.
    const struct {
        mode_t umask;
        std::optional<mode_t> existing;
        mode_t mode;
    } cases[] = {
        {077, std::nullopt, 0600}, {022, std::nullopt, 0644}, {002, std::nullopt, 0664}, {022, 0600, 0600},
        {077, 0644, 0644},         {022, 0640, 0640},         {022, 04755, 0755},
    };
    for (const auto& c : cases) {
        // The trace prints the modes in decimal: a umask of 022 appears as 18.
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.existing.value_or(0)));
        const std::string file = (directory.path() / "report.pdf").string();
        fs::remove(file);
        if (c.existing) {
            directory.write("report.pdf", "the previous report");
            ASSERT_EQ(::chmod(file.c_str(), *c.existing), 0);
        }
        // The umask holds for the whole process, so it is changed just around the write and put
        // back before anything else creates files.
        const mode_t before = ::umask(c.umask);
        write(file, grid);
        ::umask(before);
        struct stat facts {};
        ASSERT_EQ(::stat(file.c_str(), &facts), 0);
        // The mask keeps the set-user-ID, set-group-ID and sticky bits in the comparison, so one
        // carried over from the old file would fail the test.
        EXPECT_EQ(facts.st_mode & 07777, c.mode);
        EXPECT_NE(testing::PdfText(file).find("BIGLIB0003"), std::string::npos);
    }
}

} // namespace
} // namespace tambrix::qtoutput
