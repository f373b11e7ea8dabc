#include "base/FileContent.h"
#include "shell/SecondInstance.h"
#include "shell/WindowFixture.h"
#include "support/TestWorld.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <filesystem>

namespace tambrix::testing {
namespace {

std::string contentOf(const std::filesystem::path& path) {
    return ReadFileContent(path).value_or(std::string());
}

std::string textOf(const QRect& rect) {
    return std::to_string(rect.left()) + "," + std::to_string(rect.top()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// The window's settings as start-up reads them from a temporary profile and as closing writes them.
class StartupSettingsTest : public WindowFixture {
protected:
    StartupSettingsTest() : WindowFixture(smallWorld()) {}

    std::string settingsFile() const { return contentOf(profile.path() / "profile" / "TAMBRIX.INI"); }
    void writeSettings(const std::string& text) { profile.write("profile/TAMBRIX.INI", text); }
    // Starts the window and waits until, shown, it has taken its place: its outer frame is `frame`.
    void startShown(const QRect& frame) {
        start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == frame; }, 5000))
            << "the window's frame is " << textOf(window->frameGeometry()) << ", not " << textOf(frame);
    }
    QTableView* grid() const { return child<QTableView>("Tabelle"); }
    std::vector<int> columnWidths() const {
        std::vector<int> widths;
        for (int column = 0; column < 8; ++column)
            widths.push_back(grid()->columnWidth(column));
        return widths;
    }
    void closeAndStartAgain(const QRect& frame) {
        ASSERT_TRUE(window->close());
        window.reset();
        startShown(frame);
    }
};

TEST_F(StartupSettingsTest,
       AFirstStartWithoutAFileOpensEnglishAtTheTopLeftWithTheDefaultsAndWritesTheLanguage) {
    startShown(QRect(0, 0, 643, 448));
    EXPECT_EQ(columnWidths(), (std::vector<int>{78, 120, 87, 81, 64, 60, 48, 52}));
    const int dpi = static_cast<int>(window->screen()->logicalDotsPerInchY());
    EXPECT_EQ(grid()->verticalHeader()->defaultSectionSize(), dpi / 6);
    EXPECT_EQ(window->windowTitle().toStdString(), "Tambrix - Program V2.3");
    EXPECT_EQ(window->applicationTitle(), "Tambrix V2.3");
    EXPECT_FALSE(action("WaitForAnswer")->isChecked());
    EXPECT_EQ(settingsFile(), "[Init]\nLanguage=2\n"); // written at once, before any close
    EXPECT_TRUE(answerer.seen.empty());
}

TEST_F(StartupSettingsTest, ClosingMinimisedOrMaximisedSavesTheNormalFrame) {
    for (const auto state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        SCOPED_TRACE(state == Qt::WindowMinimized ? "minimised" : "maximised");
        writeSettings("[Window]\nLeft=40\nTop=30\nWidth=700\nHeight=500\n");
        startShown(QRect(40, 30, 700, 500));
        window->setWindowState(state);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->windowHandle()->windowStates().testFlag(state); }, 5000));
        ASSERT_TRUE(window->close());
        const std::string file = settingsFile();
        EXPECT_NE(file.find("[Window]\nLeft=40\nTop=30\nWidth=700\nHeight=500\n"), std::string::npos) << file;
        window.reset();
    }
}

TEST_F(StartupSettingsTest, EverythingChangedComesBackAtTheNextStart) {
    startShown(QRect(0, 0, 643, 448));
    window->move(60, 70);
    window->resize(720, 480); // the client area: the frame adds its border
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->frameGeometry().topLeft() == QPoint(60, 70) && window->size() == QSize(720, 480);
        },
        5000))
        << "the window's frame is " << textOf(window->frameGeometry());
    const QRect frame = window->frameGeometry();
    child<QLineEdit>("Text1")->setText(QString::fromUtf8("C:\\APPS\\EDIT.EXE"));
    action("WaitForAnswer")->trigger();
    EXPECT_FALSE(action("EndProgram")->isChecked());
    action("EndProgram")->trigger();
    EXPECT_TRUE(action("EndProgram")->isChecked());
    window->onLanguageClicked();
    // A column dragged wider at its right border in the header, as the mouse does it.
    QHeaderView* header = grid()->horizontalHeader();
    const int border = header->sectionViewportPosition(3) + header->sectionSize(3) - 1;
    const int middle = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, middle));
    QTest::mouseMove(header->viewport(), QPoint(border + 40, middle));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 40, middle));
    const int dragged = grid()->columnWidth(3);
    EXPECT_GT(dragged, 81);

    closeAndStartAgain(frame);
    EXPECT_EQ(columnWidths(), (std::vector<int>{78, 120, 87, dragged, 64, 60, 48, 52}));
    EXPECT_EQ(child<QLineEdit>("Text1")->text().toStdString(), "C:\\APPS\\EDIT.EXE");
    EXPECT_TRUE(action("WaitForAnswer")->isChecked());
    EXPECT_TRUE(action("EndProgram")->isChecked());
    EXPECT_EQ(action("EndProgram")->text().toStdString(), "Programm nach dem &Check beenden");
    EXPECT_EQ(window->windowTitle().toStdString(), "Tambrix - Programm V2.3");
}

TEST_F(StartupSettingsTest, ASavedPlaceOnNoScreenOpensAtTheTopLeftOfThePrimaryScreenWithItsSize) {
    writeSettings("[Window]\nLeft=30000\nTop=-20000\nWidth=700\nHeight=500\n");
    startShown(QRect(QGuiApplication::primaryScreen()->geometry().topLeft(), QSize(700, 500)));
}

TEST_F(StartupSettingsTest, AWidthThatIsNoNumberKeepsTheDesignedRestAndShowsTheConversionError) {
    writeSettings("[Init]\nProgramm=C:\\APPS\\EDIT.EXE\nLanguage=1\nWaitForAnswer=1\n"
                  "[Window]\nHeight=400\nWidth=abc\nTop=5\n[Table]\nName=200\n");
    startShown(QRect(190, 214, 649, 400));
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text.toStdString(), "'abc' ist kein gültiger Integerwert.");
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "Tambrix V2.3");
    EXPECT_EQ(child<QLineEdit>("Text1")->text().toStdString(), "C:\\APPS\\EDIT.EXE");
    EXPECT_TRUE(action("WaitForAnswer")->isChecked());
    EXPECT_EQ(grid()->columnWidth(0), 78);
    EXPECT_EQ(grid()->verticalHeader()->defaultSectionSize(), 15);
    EXPECT_EQ(window->windowTitle().toStdString(), "Tambrix - Programm V1.2");
    EXPECT_EQ(window->gridModel().headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_EQ(window->language(), Language::German);
}

TEST(SecondInstance, StartsTheProgramWithShellAndDoesNotWaitForIt) {
    TempDirectory directory;
    // A program that notes its arguments only once the test lets it, after the start has returned.
    const std::string program =
        directory.write("program", "#!/bin/sh\n"
                                   "while [ ! -e \"$0.go\" ]; do sleep 0.01; done\n"
                                   "echo \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
    // The script needs execute permission before it can be started.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Has to return while the script still waits for program.go. If it waited for the script to
    // end, the next line would never create that file.
    shell::StartSecondInstance(QString::fromStdString(program));
    directory.write("program.go", "");
    const auto args = directory.path() / "program.args";
    // The script writes to another name and renames the file when it is done, so once program.args
    // exists it is complete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(args); }, 10000));
    EXPECT_EQ(contentOf(args), "SHELL\n");
}

// The window's own second instance (this test program with SHELL, which notes its start in a file) starts
// once the window has painted, or as a window that never painted goes; never while start-up builds it.
class SecondInstanceOfTheWindow : public StartupSettingsTest {
protected:
    SecondInstanceOfTheWindow() { ::setenv("TAMBRIX_TEST_SECOND_INSTANCE_NOTE", note.c_str(), 1); }
    ~SecondInstanceOfTheWindow() override { ::unsetenv("TAMBRIX_TEST_SECOND_INSTANCE_NOTE"); }
    bool started(int waitMs) {
        return QTest::qWaitFor([&] { return std::filesystem::exists(note); }, waitMs);
    }
    TempDirectory notes;
    const std::string note = (notes.path() / "second-instance").string();
};

TEST_F(SecondInstanceOfTheWindow, StartsAfterTheFirstPaintAndNotAtStartUp) {
    window = std::make_unique<shell::MainWindow>(services);
    window->startUp();
    EXPECT_FALSE(started(300)) << "started before the window was shown";
    window->show();
    EXPECT_TRUE(started(10000));
}

TEST_F(SecondInstanceOfTheWindow, StartsWhenAWindowThatNeverPaintedGoes) {
    window = std::make_unique<shell::MainWindow>(services);
    window->startUp();
    window.reset();
    EXPECT_TRUE(started(10000));
}

} // namespace
} // namespace tambrix::testing
