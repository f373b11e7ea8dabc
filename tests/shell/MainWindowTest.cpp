/*
 * Drives the main window over a simulated machine and checks what a user gets to see: captions,
 * enabled controls, the grid, messages, dialogs and the clipboard. A test calls check() and reads
 * the result after it returns; to act in the middle of a check it hooks a dispatch round, in which
 * window code runs while the check is still under way. Modal windows go to the answerer, which
 * lists messages in seen and can run a hook while one is open. Other fixtures begin with a bad
 * setting or a dark palette, and one test uses the real Linux services.
 */
#include "shell/WindowFixture.h"

#include "output/ClipboardText.h"
#include "platform/linux/LinuxServices.h"
#include "shell/Hourglass.h"
#include "support/TestWorld.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <optional>

namespace tambrix::testing {
namespace {

// smallWorld, with a program on a drive the machine does not have (its start fails with a run-time
// error) and one that brings nothing into memory.
World windowWorld() {
    World world = smallWorld();
    world.files.push_back({"D:\\GAME.EXE", 1000, stamp(1995, 3, 1, 10, 20), false, false, false, {}});
    world.files.push_back({"C:\\APPS\\QUIET.EXE", 1000, stamp(1995, 3, 1, 10, 20), false, false, false, {}});
    return world;
}

class MainWindowTest : public WindowFixture {
protected:
    MainWindowTest() : WindowFixture(windowWorld()) {}
    // Each of these tests begins with a started, idle window.
    void SetUp() override { start(); }

    // Runs `during` at the given dispatch round from now (the first round of the next check is 1).
    void atRound(int round, std::function<void()> during) {
        // The count of rounds goes on from check to check. With 12 rounds behind it, round 1 means
        // a count of 13, and as the count has then moved on, `during` does not run again. It is
        // captured by value because this method returns before the hook is called.
        const int base = services.dispatchRounds();
        services.setOnDispatch([round, base, during](int now) {
            if (now - base == round)
                during();
        });
    }
};

TEST_F(MainWindowTest, StartsIdleInEnglishWithTheHeaderRowAndOneEmptyRow) {
    EXPECT_EQ(window->windowTitle().toStdString(), "Tambrix - Program V2.3");
    EXPECT_EQ(child<QLabel>("Label1")->text().toStdString(), "&Program:");
    EXPECT_EQ(caption("StartButton"), "Check &Version");
    EXPECT_EQ(caption("InfoButton"), "&Info");
    EXPECT_TRUE(fileMenuEnabled());
    EXPECT_FALSE(button("PrintButton")->isEnabled());
    EXPECT_TRUE(action("Drucken1")->isEnabled());
    EXPECT_FALSE(action("CopyClip")->isEnabled());
    EXPECT_FALSE(action("WaitForAnswer")->isChecked());
    // Eight columns need seven tabs, so the second line is one row of empty cells.
    EXPECT_EQ(shownText(), "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n"
                           "\t\t\t\t\t\t\t\r\n");
    auto* grid = child<QTableView>("Tabelle");
    // A row is a sixth of an inch high: 16 pixels at 96 dpi.
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), window->logicalDpiY() / 6);
    EXPECT_EQ(grid->columnWidth(1), 120);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    // Tab order: grid, path field, then the four buttons.
    std::vector<std::string> order;
    QWidget* widget = grid;
    // The focus chain also links widgets that take no focus, such as labels, so the inner loop
    // steps over them before a name is noted.
    for (int i = 0; i < 6; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
        order.push_back(widget->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Tabelle", "Text1", "SearchFileButton", "StartButton",
                                               "PrintButton", "InfoButton"}));
}

TEST_F(MainWindowTest, ACheckFillsTheGridAndReturnsToIdle) {
    // Holds what the window showed in the middle of the check; when check() returns, the captions
    // and buttons have changed back.
    struct {
        std::string caption;
        bool fileMenu, browse, print, hourglass;
    } during{};
    atRound(1, [&] {
        during = {caption("StartButton"), fileMenuEnabled(), button("SearchFileButton")->isEnabled(),
                  button("PrintButton")->isEnabled(), shell::HourglassShown()};
    });
    check("C:\\APPS\\EDIT.EXE");

    EXPECT_EQ(during.caption, "C&ancel");
    EXPECT_FALSE(during.fileMenu);
    EXPECT_FALSE(during.browse);
    EXPECT_FALSE(during.print);
    EXPECT_TRUE(during.hourglass);

    EXPECT_EQ(caption("StartButton"), "Check &Version");
    EXPECT_TRUE(fileMenuEnabled());
    EXPECT_TRUE(button("SearchFileButton")->isEnabled());
    EXPECT_TRUE(button("PrintButton")->isEnabled());
    EXPECT_TRUE(action("CopyClip")->isEnabled());
    EXPECT_FALSE(shell::HourglassShown());
    EXPECT_TRUE(answerer.seen.empty());
    const shell::ResultGridModel& model = window->gridModel();
    // While the header is fixed it does not count as a row: the three rows are EDIT, its library
    // and GDI, in the order of their names.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "EDIT");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "C:\\APPS\\EDITSPL.DLL");
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "GDI");
}

TEST_F(MainWindowTest, ACancelClickDuringACheckReturnsToIdleAtOnceAndTheCheckStopsAtItsNextPoll) {
    bool idleAtOnce = false;
    atRound(1, [&] {
        // The click arrives inside the running check, where the same button serves as Cancel. The
        // state is read directly after it, while check() has not returned yet.
        button("StartButton")->click();
        idleAtOnce = caption("StartButton") == "Check &Version" && fileMenuEnabled() &&
                     button("SearchFileButton")->isEnabled();
    });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_TRUE(idleAtOnce);
    EXPECT_TRUE(services.launches().empty()); // the first snapshot was cancelled: nothing started
    // The one empty row is all the grid holds.
    EXPECT_EQ(window->gridModel().rowCount(), 1);
    // A cancelled check also enables Print, which was disabled at the start.
    EXPECT_TRUE(button("PrintButton")->isEnabled());
    EXPECT_FALSE(shell::HourglassShown());
    EXPECT_FALSE(window->checkRunning());
}

TEST_F(MainWindowTest, ARunTimeErrorReturnsTheWindowToIdleBeforeItIsShown) {
    check("C:\\APPS\\EDIT.EXE"); // Print and CopyClip enabled by a first check
    struct {
        std::string caption;
        // Each value is preset to the opposite of what is expected, so the test also fails if no
        // message is shown.
        bool fileMenu = false, browse = false, hourglass = true;
    } whenShown;
    // Runs while the message is open, the one moment at which the order of "back to idle" and
    // "show" can be told.
    answerer.onMessage = [&](QMessageBox&) {
        whenShown = {caption("StartButton"), fileMenuEnabled(), button("SearchFileButton")->isEnabled(),
                     shell::HourglassShown()};
    };
    check("D:\\GAME.EXE");

    ASSERT_EQ(answerer.seen.size(), 1u);
    // The text of a run-time error is German even while the window speaks English.
    EXPECT_EQ(answerer.seen[0].text.toStdString(), "Ungültiges Laufwerk.");
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "Tambrix V2.3");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(whenShown.caption, "Check &Version");
    EXPECT_TRUE(whenShown.fileMenu);
    EXPECT_TRUE(whenShown.browse);
    EXPECT_FALSE(whenShown.hourglass);
    EXPECT_TRUE(button("PrintButton")->isEnabled());
    EXPECT_TRUE(action("CopyClip")->isEnabled());
    // The window works on: the next check runs normally.
    check("C:\\APPS\\QUIET.EXE");
    // Still the one message from before: the new check added none.
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(window->gridModel().rowCount(), 1);
}

TEST_F(MainWindowTest, ACancelClickEndsTheWaitForARunningCopyWithoutASnapshot) {
    check("C:\\APPS\\EDIT.EXE"); // EDIT keeps running
    const std::string first = shownText();
    bool waitingWithCancelCaption = false;
    // A later round, by which time the request to end the running copy has been answered and the
    // check waits for the copy to go.
    atRound(10, [&] {
        waitingWithCancelCaption = caption("StartButton") == "C&ancel" && !fileMenuEnabled();
        button("StartButton")->click();
    });
    check("C:\\APPS\\EDIT.EXE");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "End running session");
    EXPECT_EQ(answerer.seen[0].text.toStdString(), "Please end the running session of C:\\APPS\\EDIT.EXE");
    EXPECT_TRUE(waitingWithCancelCaption);
    // The launch is the first check's. The second was cancelled before it started anything, and
    // the grid keeps its earlier result.
    EXPECT_EQ(services.launches().size(), 1u);
    EXPECT_EQ(shownText(), first);
    EXPECT_EQ(caption("StartButton"), "Check &Version");
    EXPECT_TRUE(fileMenuEnabled());
    EXPECT_FALSE(shell::HourglassShown());
}

TEST_F(MainWindowTest, TheLanguageSwitchRelabelsCaptionsHeaderAndAboutAndSwitchesBack) {
    // Kept to prove at the end that switching twice brings back the same text.
    const std::string english = shownText();
    window->onLanguageClicked();
    EXPECT_EQ(window->windowTitle().toStdString(), "Tambrix - Programm V2.3");
    EXPECT_EQ(caption("StartButton"), "&Tambrix");
    EXPECT_EQ(caption("SearchFileButton"), "D&urchsuchen");
    EXPECT_EQ(caption("PrintButton"), "D&rucken");
    EXPECT_EQ(caption("InfoButton"), "&Info");
    EXPECT_EQ(child<QMenu>("Datei1")->title().toStdString(), "&Datei");
    EXPECT_EQ(action("CopyClip")->text().toStdString(), "In &Zwischenablage kopieren");
    EXPECT_EQ(action("Programmbeenden1")->text().toStdString(), "Programm &beenden");
    EXPECT_EQ(action("WaitForAnswer")->text().toStdString(), "&Erweiterte Bibliotheksuche");
    EXPECT_EQ(action("Sprache")->text().toStdString(), "&Set english version");
    EXPECT_EQ(window->gridModel().headerData(4, Qt::Horizontal).toString().toStdString(), "Filegrösse");

    std::string aboutTitle, aboutText, okCaption;
    // The texts are copied out while the dialog is open, since it is gone when click() returns.
    // The hook stays set and serves the second opening from the menu as well.
    answerer.onDialog = [&](QDialog& dialog) {
        aboutTitle = dialog.windowTitle().toStdString();
        aboutText = dialog.findChild<QLabel*>("SLabel0")->text().toStdString();
        okCaption = dialog.findChild<QPushButton*>("Command1")->text().toStdString();
    };
    button("InfoButton")->click();
    EXPECT_EQ(aboutTitle, "Info über Tambrix V2.3");
    // rfind with position 0 looks at the very beginning only, so a result of 0 means "starts
    // with".
    EXPECT_EQ(aboutText.rfind("\n  Tambrix für Windows V 2.3\n\n  ", 0), 0u) << aboutText;
    EXPECT_EQ(okCaption, "&Ok");

    window->onLanguageClicked();
    EXPECT_EQ(shownText(), english);
    EXPECT_EQ(window->windowTitle().toStdString(), "Tambrix - Program V2.3");
    EXPECT_EQ(action("Sprache")->text().toStdString(), "&Deutsche Programmtexte");
    action("Info1")->trigger();
    EXPECT_EQ(aboutTitle, "About Tambrix V2.3");
    EXPECT_EQ(aboutText.rfind("\n  Tambrix for Windows V 2.3\n\n  ", 0), 0u) << aboutText;
}

// Centred as the window manager shows it: the frame with its title bar, not only the client area.
TEST_F(MainWindowTest, TheAboutDialogIsCentredOnTheScreenFrameIncluded) {
    QRect frame, client, screen;
    answerer.onDialog = [&](QDialog& dialog) {
        screen = dialog.screen()->geometry();
        // The frame is known only once the window manager has put it around the dialog; until then
        // frame and client area are equal and the lambda goes on waiting. One pixel of difference
        // is let through for the rounding of center().
        const auto centred = [&] {
            frame = dialog.frameGeometry();
            return frame != dialog.geometry() && std::abs(frame.center().x() - screen.center().x()) <= 1 &&
                   std::abs(frame.center().y() - screen.center().y()) <= 1;
        };
        (void)QTest::qWaitFor(centred); // what it shows by then is checked below
        client = dialog.geometry();
    };
    button("InfoButton")->click();
    // Without a window manager there is no frame, and the test stops here with a clear reason.
    ASSERT_NE(frame, client) << "the frame is known";
    EXPECT_EQ(client.size(), QSize(420, 242));
    EXPECT_EQ(frame.left() - screen.left(), screen.right() - frame.right());
    EXPECT_EQ(frame.top() - screen.top(), screen.bottom() - frame.bottom());
}

// Qt's own texts (the standard buttons, the file dialog's labels) follow the language at run time.
TEST_F(MainWindowTest, QtsOwnTextsFollowTheLanguage) {
    // Makes new widgets on each call, so their texts come from the translation in force at that
    // moment.
    const auto qtTexts = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QFileDialog files;
        // The labels looked up below belong to Qt's own dialog; a native one does not have them.
        files.setOption(QFileDialog::DontUseNativeDialog);
        return std::vector<std::string>{buttons.button(QDialogButtonBox::Cancel)->text().toStdString(),
                                        buttons.button(QDialogButtonBox::Open)->text().toStdString(),
                                        files.findChild<QLabel*>("lookInLabel")->text().toStdString(),
                                        files.findChild<QLabel*>("fileTypeLabel")->text().toStdString()};
    };
    const std::vector<std::string> english{"Cancel", "Open", "Look in:", "Files of type:"};
    EXPECT_EQ(qtTexts(), english);
    // A dialog that is open when the language changes follows it too.
    QDialogButtonBox open(QDialogButtonBox::Cancel);
    window->onLanguageClicked();
    EXPECT_EQ(qtTexts(),
              (std::vector<std::string>{"Abbrechen", "Öffnen", "Suchen in:", "Dateien des Typs:"}));
    QCoreApplication::processEvents(); // the language change reaches the widgets as an event
    EXPECT_EQ(open.button(QDialogButtonBox::Cancel)->text().toStdString(), "Abbrechen");
    window->onLanguageClicked();
    EXPECT_EQ(qtTexts(), english);
}

TEST_F(MainWindowTest, ASwitchDuringACheckShowsTheCancelCaptionOfTheNewLanguageAndAClickStillCancels) {
    std::string duringSwitch;
    atRound(1, [&] {
        // In the middle of a check the new caption has to be the new language's Cancel and not its
        // idle caption "&Tambrix", or the button would promise something other than it does.
        window->onLanguageClicked();
        duringSwitch = caption("StartButton");
        button("StartButton")->click();
    });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(duringSwitch, "&Abbrechen");
    EXPECT_TRUE(services.launches().empty()); // the click cancelled the check instead of nesting a second one
    EXPECT_EQ(caption("StartButton"), "&Tambrix");
    EXPECT_FALSE(window->checkRunning());
}

TEST_F(MainWindowTest, ClosingDuringACheckIsRefusedWithAMessageAndAllowedAfterIt) {
    // Preset to true, so that the test fails if the hook does not run. close() returns false when
    // the window refuses.
    bool closedDuring = true;
    atRound(1, [&] { closedDuring = window->close(); });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_FALSE(closedDuring);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "Program is still running!");
    EXPECT_EQ(answerer.seen[0].text.toStdString(), "Please press Cancel button before you close programm");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(window->gridModel().rowCount(), 3); // the check went on
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, ClosingWhileACancelledCheckUnwindsClosesOnceTheCheckHasReturned) {
    bool visibleAfterClose = false;
    atRound(1, [&] {
        button("StartButton")->click();
        // The check is cancelled but has not returned yet, so the window may not vanish under it.
        // Unlike an attempt to close during a live check, this one brings up no message.
        action("Programmbeenden1")->trigger();
        visibleAfterClose = window->isVisible();
    });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(answerer.seen.empty());
    // The closing comes through the event loop after check() has returned, hence the wait of up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
}

TEST_F(MainWindowTest, ACheckThatFindsNothingTurnsTheHeaderIntoAnOrdinaryRowForGood) {
    check("C:\\APPS\\QUIET.EXE");
    const shell::ResultGridModel& model = window->gridModel();
    EXPECT_FALSE(model.headerIsFixed());
    EXPECT_FALSE(child<QTableView>("Tabelle")->horizontalHeader()->isVisible());
    // The single row is the former header, now counted as data; that is why the next check gives 4
    // rows for 3 results.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Name");
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_FALSE(model.headerIsFixed());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(0, 7)).toString(), "Check");
}

TEST_F(MainWindowTest, CopyClipPutsTheGridsTextOnTheClipboard) {
    check("C:\\APPS\\EDIT.EXE");
    // Emptied first, so that a text left there earlier cannot make the test pass.
    QGuiApplication::clipboard()->clear();
    action("CopyClip")->trigger();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    // The grid's text is in Windows-1252 and the clipboard's is read as UTF-8, so it is converted
    // before the comparison.
    EXPECT_EQ(copied, ToUtf8(ClipboardText(window->grid()), TextEncoding::Windows1252));
    EXPECT_EQ(copied, shownText());
    EXPECT_EQ(copied.rfind("Name\tProductname\t", 0), 0u);
}

TEST_F(MainWindowTest, MessagesOfTheWindowInBothLanguages) {
    const struct {
        // How often the language is switched before the act, and again after it: 1 gives a German
        // message and puts English back for the next row.
        int switches;
        // The last two rows reach the same message in two ways, by calling the handler and by a
        // real double click beside the controls.
        std::function<void()> act;
        const char* title;
        const char* text;
        QMessageBox::Icon icon;
    } cases[] = {
        {0, [this] { check("C:\\NOPE.EXE"); }, "Wrong Programname", "Program 'C:\\NOPE.EXE' does not exist!",
         QMessageBox::Critical},
        {1, [this] { check(""); }, "Falscher Programmname", "Programm '' existiert nicht!",
         QMessageBox::Critical},
        {0, [this] { window->onDoubleClicked(); }, "Test", "Test-12", QMessageBox::Critical},
        {0, [this] { QTest::mouseDClick(window->centralWidget(), Qt::LeftButton, {}, QPoint(600, 10)); },
         "Test", "Test-12", QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The list keeps growing from message to message, and each row expects exactly one.
        answerer.seen.clear();
        for (int i = 0; i < c.switches; ++i)
            window->onLanguageClicked();
        c.act();
        for (int i = 0; i < c.switches; ++i)
            window->onLanguageClicked();
        ASSERT_EQ(answerer.seen.size(), 1u) << c.text;
        EXPECT_EQ(answerer.seen[0].title.toStdString(), c.title);
        EXPECT_EQ(answerer.seen[0].text.toStdString(), c.text);
        EXPECT_EQ(answerer.seen[0].icon, c.icon);
        EXPECT_EQ(answerer.seen[0].buttons, QMessageBox::Ok);
    }
    EXPECT_TRUE(fileMenuEnabled());
}

TEST_F(MainWindowTest, TheExtendedSearchPromptAsksWithOkAsDefaultAndCancelKeepsThePreviousResult) {
    check("C:\\APPS\\EDIT.EXE");
    const std::string first = shownText();
    window->onExtendedSearchClicked();
    EXPECT_TRUE(action("WaitForAnswer")->isChecked());
    // Answers the prompt with Cancel, so the check has to stop before it takes its second
    // snapshot.
    answerer.answer = QMessageBox::Cancel;
    services.world().modules.clear(); // a second snapshot now would find a different result
    check("C:\\APPS\\EDIT.EXE");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "Extended library search");
    EXPECT_EQ(answerer.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(answerer.seen[0].defaultButton, QMessageBox::Ok);
    EXPECT_EQ(shownText(), first);
    EXPECT_TRUE(window->isEnabled());
    // With the modules cleared EDIT no longer counts as running, so the second check starts it
    // again instead of asking for its end. The Cancel comes after that start.
    ASSERT_EQ(services.launches().size(), 2u);
    EXPECT_EQ(services.launches()[1].show, platform::ShowCommand::Normal);
}

TEST_F(MainWindowTest, FormResizeKeepsTheGridFillingTheWindowAboveItsFixedLimits) {
    auto* grid = child<QTableView>("Tabelle");
    window->resize(800, 600);
    const QWidget* client = window->centralWidget();
    // The grid leaves 20 pixels of the client's width and 70 of its height to the margins and the
    // controls.
    EXPECT_EQ(grid->width(), client->width() - 20);
    EXPECT_EQ(grid->height(), client->height() - 70);
    // The limits are outer sizes, frame included.
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(QSize(643, 150) - frame);
    ASSERT_EQ(window->frameGeometry().size(), QSize(643, 150));
    // At an outer width of 643 the grid takes its fixed width, at 644 it follows the client area
    // again. The height is fixed at 159 in the same way, here for an outer height of 150.
    EXPECT_EQ(grid->width(), 617);
    EXPECT_EQ(grid->height(), 159);
    window->resize(QSize(644, 300) - frame);
    EXPECT_EQ(grid->width(), window->centralWidget()->width() - 20);
    // Getting smaller again brings the fixed width back; the grid does not keep the size it had at
    // 644.
    window->resize(QSize(500, 300) - frame);
    EXPECT_EQ(grid->width(), 617);
}

// A failed settings reading leaves the designed captions and an empty header, under the title in force.
class StartUpFailureTest : public WindowFixture {
protected:
    // There is no SetUp here: the settings are read by start(), so the test has to write its
    // profile first.
    StartUpFailureTest() : WindowFixture(smallWorld()) {}
};

TEST_F(StartUpFailureTest, ALanguageOutOfRangeShowsTheRangeErrorAndKeepsTheDesignedForm) {
    // 40000 lies above 32767, the largest signed 16-bit value. The reading fails before the window
    // has set its captions for a language.
    profile.write("profile/TAMBRIX.INI", "[Init]\nLanguage=40000\n");
    start();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text.toStdString(), "Bereichsüberschreitung.");
    // Both titles differ from the V2.3 of a normal start, since the start stopped before they were
    // set.
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "Tambrix V2.2");
    EXPECT_EQ(window->windowTitle().toStdString(), "Tambrix - Programm V1.2");
    EXPECT_EQ(action("CopyClip")->text().toStdString(), "In Zwischenablage kopieren");
    EXPECT_EQ(window->gridModel().headerData(0, Qt::Horizontal).toString(), "");
    // The designed height; the one worked out from the screen's resolution was not applied.
    EXPECT_EQ(child<QTableView>("Tabelle")->verticalHeader()->defaultSectionSize(), 15);
    // Language 0 speaks English; the first switch gives German.
    check("C:\\NOPE.EXE");
    EXPECT_EQ(answerer.seen.back().title.toStdString(), "Wrong Programname");
    window->onLanguageClicked();
    EXPECT_EQ(caption("StartButton"), "&Tambrix");
}

// On this machine a file that exists but cannot be started ends the check with the system's reason instead
// of a check that would find nothing.
TEST(WindowOnThisMachine, AFileWithoutExecutePermissionEndsTheCheckWithItsReason) {
    TempDirectory directory;
    const std::string data = directory.write("notes.txt", "just text\n");
    platform::linuxos::LinuxOptions options;
    // Profile and cache go into the temporary directory, so the test neither reads nor changes
    // those of the user.
    options.profileDirectory = (directory.path() / "profile").string();
    options.cacheDirectory = (directory.path() / "cache").string();
    platform::linuxos::LinuxServices services(options);

    // Made before the window, so it is in place for any message from startUp() on.
    ModalAnswerer answerer;
    shell::MainWindow window(services);
    window.startUp();
    window.findChild<QLineEdit*>("Text1")->setText(QString::fromStdString(data));
    window.findChild<QPushButton*>("StartButton")->click();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "Program start failed");
    EXPECT_EQ(answerer.seen[0].text.toStdString(),
              "Program '" + data + "' could not be started: Permission denied");
    EXPECT_EQ(window.findChild<QPushButton*>("StartButton")->text().toStdString(), "Check &Version");
}

// A dark desktop palette: light text on dark faces, as a dark theme gives it.
QPalette darkPalette() {
    QPalette dark;
    // The first entry names std::pair, from which the type of the whole list is deduced; the plain
    // braces after it are converted to that type.
    for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(0x30, 0x30, 0x30)},
                                       {QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE)},
                                       {QPalette::Base, QColor(0x20, 0x20, 0x20)},
                                       {QPalette::AlternateBase, QColor(0x28, 0x28, 0x28)},
                                       {QPalette::Text, QColor(0xF0, 0xF0, 0xF0)},
                                       {QPalette::Button, QColor(0x40, 0x40, 0x40)},
                                       {QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE)}})
        dark.setColor(role, colour);
    return dark;
}

// The desktop's palette for as long as the object lives.
class DesktopPalette {
public:
    // The palette in force is saved before the body replaces it, and the destructor puts it back.
    // Copying is ruled out because a second object would restore the same palette once more at
    // some other time.
    explicit DesktopPalette(const QPalette& palette) : m_before(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~DesktopPalette() { QApplication::setPalette(m_before); }
    DesktopPalette(const DesktopPalette&) = delete;
    DesktopPalette& operator=(const DesktopPalette&) = delete;

private:
    QPalette m_before;
};

class DarkDesktopTest : public WindowFixture {
protected:
    // start() is left to the test, which sets the palette before it in one round and after it in
    // the other.
    DarkDesktopTest() : WindowFixture(windowWorld()) {}
};

// Under a dark palette, given before the window is made or after it, the grid keeps black text on its
// yellow and the About dialog black text on silver; what the design leaves to the desktop follows it.
TEST_F(DarkDesktopTest, TheDesignedColoursStayWholeUnderADarkPalette) {
    for (const bool darkFirst : {true, false}) {
        SCOPED_TRACE(darkFirst ? "dark before the window" : "dark after the window");
        // Lets the palette begin on either side of start(). At the end of each round it is
        // destroyed, and the next round begins with the desktop's own colours.
        std::optional<DesktopPalette> dark;
        if (darkFirst)
            dark.emplace(darkPalette());
        start();
        if (!darkFirst)
            dark.emplace(darkPalette());
        check("C:\\APPS\\EDIT.EXE");
        auto* grid = child<QTableView>("Tabelle");
        // A window without the focus draws with the inactive group, so both groups have to hold
        // the designed colours.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(grid->palette().color(group, QPalette::Base), QColor(0xFF, 0xFF, 0x00));
            EXPECT_EQ(grid->palette().color(group, QPalette::Text), QColor(Qt::black));
        }
        EXPECT_EQ(button("StartButton")->palette().color(QPalette::ButtonText), QColor(0xEE, 0xEE, 0xEE))
            << "the buttons follow the desktop";
        // The grid as it is drawn: its first cell holds dark text pixels on yellow, none of the light text.
        const QImage cells = grid->viewport()->grab(grid->visualRect(grid->model()->index(0, 0))).toImage();
        // Yellow falls into neither count: its lightness is 127, not below 80, and its blue is 0,
        // not above 200. The dark palette's text has 240 in all three parts and would count as
        // light.
        int darkPixels = 0, lightPixels = 0;
        for (int y = 0; y < cells.height(); ++y)
            for (int x = 0; x < cells.width(); ++x) {
                const QColor pixel = cells.pixelColor(x, y);
                darkPixels += pixel.lightness() < 80;
                lightPixels += pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200;
            }
        EXPECT_GT(darkPixels, 0);
        EXPECT_EQ(lightPixels, 0);

        QPalette about;
        // Copies the palette out, because the dialog is gone after the click.
        answerer.onDialog = [&](QDialog& dialog) { about = dialog.palette(); };
        button("InfoButton")->click();
        EXPECT_EQ(about.color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        EXPECT_EQ(about.color(QPalette::WindowText), QColor(Qt::black));
        // The hook refers to `about`, which ends with this round.
        answerer.onDialog = nullptr;
        // The window goes before the palette is put back, and the next round's start() builds a
        // new one.
        window.reset();
        services.world().modules.resize(3); // EDIT leaves memory for the next round
        services.world().tasks.resize(1);
    }
}

// A click on a column's header sorts the rows by it and marks the header; the third gives the name order
// back.
TEST_F(MainWindowTest, AHeaderClickSortsTheGridAndMarksItsColumn) {
    check("C:\\APPS\\EDIT.EXE");
    const std::string byName = shownText();
    QHeaderView* header = child<QTableView>("Tabelle")->horizontalHeader();
    // Clicks in the middle of the section, since a press near its edge would take hold of the
    // column's border instead. The position is relative to the viewport, which is the widget that
    // gets the mouse event.
    const auto click = [header](int column) {
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    };
    EXPECT_FALSE(header->isSortIndicatorShown());
    click(4);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 4);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Column 4 is the file size; for these files its order differs from that of the names, or the
    // click would leave no trace in the text.
    EXPECT_NE(shownText(), byName);
    click(4);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(4);
    // The third click in a row takes the mark away again: unsorted, ascending, descending,
    // unsorted.
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(shownText(), byName);
}

// A row's context menu, in the language: Copy row and Copy path put the row's text or path on the clipboard;
// a simulated machine's folder is none of the desktop's, so Open containing folder is disabled.
TEST_F(MainWindowTest, TheRowsContextMenuCopiesTheRowAndItsPath) {
    check("C:\\APPS\\EDIT.EXE");
    // Takes the row as the grid counts it, from 0 without the header. The model counts the header
    // as row 0, so the same row is number 1 in the calls below.
    const std::unique_ptr<QMenu> menu = window->gridMenu(0);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "&Copy row");
    menu->findChild<QAction*>("CopyRow")->trigger();
    const std::string first = window->model().rowText(1);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), first);
    // cell() takes the column first and the row second; the text up to the first tab is the name.
    EXPECT_EQ(first.substr(0, first.find('\t')), window->model().grid().cell(0, 1));
    menu->findChild<QAction*>("CopyPath")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), window->model().rowPath(1));
    EXPECT_FALSE(menu->findChild<QAction*>("OpenFolder")->isEnabled());
}

// A file dropped onto the window, the grid included, puts its path into the field; other drags are refused.
TEST_F(MainWindowTest, AFileDroppedOntoTheWindowGoesIntoThePathField) {
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/usr/bin/xclock"))});
    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    // The point lies over the grid, yet the events go to the window, which has to take drops for
    // the whole of its area.
    const QPoint at = child<QTableView>("Tabelle")->geometry().center();
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // Comes before the drop as in a real drag, where a drop follows an accepted enter.
    QDragEnterEvent enter(at, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(child<QLineEdit>("Text1")->text().toStdString(), "/usr/bin/xclock");
}

// The path field completes from the programs checked last, by any part of the path.
TEST_F(MainWindowTest, ThePathFieldCompletesFromTheProgramsCheckedLast) {
    check("C:\\APPS\\EDIT.EXE");
    QCompleter* completer = child<QLineEdit>("Text1")->completer();
    ASSERT_NE(completer, nullptr);
    // The prefix stands in the middle of the path and in small letters, so the match must ignore
    // both the position and the case.
    completer->setCompletionPrefix(QStringLiteral("edit"));
    ASSERT_EQ(completer->completionCount(), 1);
    EXPECT_EQ(completer->currentCompletion().toStdString(), "C:\\APPS\\EDIT.EXE");
}

} // namespace
} // namespace tambrix::testing
