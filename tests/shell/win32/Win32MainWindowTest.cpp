// The Win32 main window on a simulated machine, driven by the messages a user's clicks and keys give
// (BM_CLICK, WM_COMMAND, WM_SYSCHAR), its dialogs answered from a thread of the test.
#include "shell/win32/Win32MainWindow.h"
#include "platform/simulated/SimulatedServices.h"
#include "platform/simulated/WorldFile.h"
#include "shell/win32/ControlIds.h"
#include "shell/win32/DialogAnswerer.h"
#include "shell/win32/Win32Text.h"
#include "support/HeadlessRun.h"
#include "support/TempDirectory.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cctype>
#include <fstream>

namespace tambrix::testing {
namespace {

using shell::win32::FromUtf16;
using shell::win32::IdOf;
using shell::win32::ToUtf16;
using shell::win32::WindowTextOf;
using window::Control;

const std::string kExampleWorld = std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json";

// The example machine, with a program on a drive the machine does not have (its start ends with a
// run-time error).
World exampleWorld() {
    // The extra program exists only in the window's world. The headless command reads the file
    // itself, so the two can be compared only for programs that are in the file.
    World world = platform::simulated::LoadWorldFile(kExampleWorld);
    world.files.push_back({"D:\\GAME.EXE", 1000, stamp(1995, 3, 1, 10, 20), false, false, false, {}});
    return world;
}

// What the headless command prints for a check of `program` on the example machine.
std::string headlessCheck(const std::string& program) {
    // An ASSERT cannot be used in a function that returns a value, so a failed run is reported
    // here and its output returned all the same.
    const HeadlessRun headless = RunHeadlessCheckOf(kExampleWorld, program);
    EXPECT_EQ(headless.status, 0) << headless.err;
    return headless.out;
}

// Used to compare Windows paths, where case does not matter. The cast to unsigned char is needed
// because toupper is undefined for negative values, which the bytes of non-ASCII characters can
// be.
std::string upperCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives an empty string when the clipboard cannot be opened or holds no Unicode text.
std::string clipboardUnicodeText() {
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return {};
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* locked = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // The memory belongs to the clipboard, so the text is copied while it is locked, and
            // the handle is not freed.
            text = locked;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return FromUtf16(text);
}

// The window, its modal loops and the test body share one thread. The answerer is built on that
// thread and watches it by default, so a dialog opened by a click is closed from outside while the
// click is still being handled.
class Win32MainWindowTest : public ::testing::Test {
protected:
    Win32MainWindowTest() : services(exampleWorld(), (profile.path() / "profile").string()) {
        // The list view's window class has to be registered before a window can create one.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&controls);
    }
    ~Win32MainWindowTest() override {
        // The window goes first, while the services it was given still exist, and before the queue
        // is emptied, so that messages from its destruction are removed as well.
        window.reset();
        // A window closed by the test posts WM_QUIT, which must not end the next test's dialogs.
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void start() {
        window =
            std::make_unique<shell::win32::Win32MainWindow>(services, shell::win32::MainWindowOptions{false});
        window->startUp();
        window->show(SW_SHOWNORMAL);
        // Handles what start-up and showing have queued, so that a test begins with an idle
        // window.
        window->dispatchPending();
    }
    HWND main() const { return window->handle(); }
    HWND control(Control which) const { return ::GetDlgItem(main(), IdOf(which)); }
    std::string caption(Control which) const { return WindowTextOf(control(which)); }
    bool enabled(Control which) const { return ::IsWindowEnabled(control(which)) != FALSE; }
    // SendMessage returns after the click has been handled, including any modal dialog it opened,
    // so the next statement of a test already sees the result.
    void click(Control button) { ::SendMessageW(control(button), BM_CLICK, 0, 0); }
    void menuItem(Control item) { ::SendMessageW(main(), WM_COMMAND, MAKEWPARAM(IdOf(item), 0), 0); }
    void check(const std::string& program) {
        ::SetWindowTextW(control(Control::PathField), ToUtf16(program).c_str());
        click(Control::StartButton);
    }

    // The menu bar's entries and the items of its menus as the user sees them.
    std::string menuCaption(Control entry) const {
        // Entries of the bar itself are looked up by position, because an entry that opens a menu
        // has no command id to find it by. This requires kMenuBar to list them in the order of the
        // bar. Items inside the menus are found by id, which searches the submenus too.
        const HMENU bar = ::GetMenu(main());
        wchar_t text[128] = {};
        const auto position = std::find(window::kMenuBar.begin(), window::kMenuBar.end(), entry);
        if (position != window::kMenuBar.end())
            ::GetMenuStringW(bar, static_cast<UINT>(position - window::kMenuBar.begin()), text, 128,
                             MF_BYPOSITION);
        else
            ::GetMenuStringW(bar, static_cast<UINT>(IdOf(entry)), text, 128, MF_BYCOMMAND);
        return FromUtf16(text);
    }
    UINT menuState(Control entry) const {
        // The same lookup as in menuCaption. For an entry that opens a menu, the high byte of the
        // result holds its number of items, so callers must test single flags and not compare the
        // whole value.
        const HMENU bar = ::GetMenu(main());
        const auto position = std::find(window::kMenuBar.begin(), window::kMenuBar.end(), entry);
        if (position != window::kMenuBar.end())
            return ::GetMenuState(bar, static_cast<UINT>(position - window::kMenuBar.begin()), MF_BYPOSITION);
        return ::GetMenuState(bar, static_cast<UINT>(IdOf(entry)), MF_BYCOMMAND);
    }
    // For an item that does not exist GetMenuState returns -1, with all bits set, which counts as
    // disabled here.
    bool menuEnabled(Control entry) const { return (menuState(entry) & (MF_GRAYED | MF_DISABLED)) == 0; }
    // System cursors are shared, so loading the wait cursor again gives the same handle and
    // comparing handles is enough.
    bool hourglass() const { return ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT); }

    // What the list view shows, as the clipboard would hold it: the header row while it shows, then the
    // items.
    std::string shownText() const {
        const HWND list = control(Control::Grid);
        std::string text;
        // Writes one row from a function that gives the text of a column: tabs stand between the
        // cells, not after the last, and the row ends with CR LF as in the headless output.
        const auto line = [&](auto cell) {
            for (int column = 0; column < ResultGrid::ColumnCount; ++column)
                text += (column ? "\t" : "") + cell(column);
            text += "\r\n";
        };
        // One buffer serves all cells, and a text longer than 511 characters would be cut.
        wchar_t buffer[512];
        if ((::GetWindowLongPtrW(list, GWL_STYLE) & LVS_NOCOLUMNHEADER) == 0) {
            line([&](int column) {
                LVCOLUMNW header{};
                header.mask = LVCF_TEXT;
                header.pszText = buffer;
                header.cchTextMax = 512;
                // Emptied before each read, so that a failed call gives an empty cell and not the
                // text of the previous one.
                buffer[0] = L'\0';
                ListView_GetColumn(list, column, &header);
                return FromUtf16(buffer);
            });
        }
        const int items = ListView_GetItemCount(list);
        for (int item = 0; item < items; ++item) {
            line([&](int column) {
                buffer[0] = L'\0';
                ListView_GetItemText(list, item, column, buffer, 512);
                return FromUtf16(buffer);
            });
        }
        return text;
    }

    // The order of the members matters: services takes its path from profile in the constructor,
    // and members are destroyed in reverse, so the directory outlives all that uses it.
    TempDirectory profile;
    platform::simulated::SimulatedServices services;
    DialogAnswerer answerer;
    std::unique_ptr<shell::win32::Win32MainWindow> window;
};

TEST_F(Win32MainWindowTest, TheFormAsDesignedInEnglishWithItsTabOrder) {
    start();
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_EQ(WindowTextOf(main()), "Tambrix - Program V2.3");
    EXPECT_EQ(caption(Control::PathLabel), "&Program:");
    EXPECT_EQ(caption(Control::SearchFileButton), "&Search");
    EXPECT_EQ(caption(Control::StartButton), "Check &Version");
    EXPECT_EQ(caption(Control::InfoButton), "&Info");
    EXPECT_FALSE(enabled(Control::PrintButton));
    EXPECT_EQ(menuCaption(Control::FileMenu), "&File");
    EXPECT_EQ(menuCaption(Control::OptionMenu), "&Option");
    EXPECT_EQ(menuCaption(Control::InfoMenu), "Inf&o");
    EXPECT_EQ(menuCaption(Control::CopyItem), "&Copy to Clipboard");
    // Before the first check the Print item in the menu is enabled although the Print button is
    // not, while Copy is disabled.
    EXPECT_TRUE(menuEnabled(Control::PrintItem));
    EXPECT_FALSE(menuEnabled(Control::CopyItem));
    EXPECT_FALSE(menuState(Control::ExtendedSearchItem) & MF_CHECKED);
    // An unused grid holds the header and one blank row, whose eight empty cells appear as seven
    // tabs.
    EXPECT_EQ(shownText(), "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n"
                           "\t\t\t\t\t\t\t\r\n");
    // At 96 dpi every control is at its designed place; the label is as wide as its text at least.
    for (const Control which : {Control::PathField, Control::StartButton, Control::InfoButton}) {
        // GetWindowRect gives screen coordinates. Mapping both corners to the main window's client
        // area makes them comparable with the designed place.
        RECT rect{};
        ::GetWindowRect(control(which), &rect);
        ::MapWindowPoints(nullptr, main(), reinterpret_cast<POINT*>(&rect), 2);
        const window::Place place = window::DesignOf(which).place;
        EXPECT_EQ((window::Place{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}), place)
            << window::DesignOf(which).name;
    }
    // Tab goes from the grid through the path field and the enabled buttons, and back to the grid, as the
    // dialog manager moves it (the focus itself belongs to the active window, which tests running side
    // by side on one Wine desktop take from each other).
    std::vector<HWND> order{control(Control::Grid)};
    // Five steps visit the path field, Search, Start, Info and the grid again. Print is disabled
    // at this point, so it must not appear in the order.
    for (int step = 0; step < 5; ++step)
        order.push_back(::GetNextDlgTabItem(main(), order.back(), FALSE));
    EXPECT_EQ(order, (std::vector<HWND>{control(Control::Grid), control(Control::PathField),
                                        control(Control::SearchFileButton), control(Control::StartButton),
                                        control(Control::InfoButton), control(Control::Grid)}));
}

TEST_F(Win32MainWindowTest, EachCheckableMenuItemShowsItsOwnCheckMark) {
    start();
    const auto checked = [&](Control item) { return (menuState(item) & MF_CHECKED) != 0; };
    EXPECT_FALSE(checked(Control::ExtendedSearchItem));
    EXPECT_FALSE(checked(Control::EndProgramItem));
    menuItem(Control::ExtendedSearchItem);
    EXPECT_TRUE(checked(Control::ExtendedSearchItem));
    EXPECT_FALSE(checked(Control::EndProgramItem));
    // Both marks are set for a moment. Clearing the first must then leave the second, which would
    // fail if the two items shared one state.
    menuItem(Control::EndProgramItem);
    menuItem(Control::ExtendedSearchItem);
    EXPECT_FALSE(checked(Control::ExtendedSearchItem));
    EXPECT_TRUE(checked(Control::EndProgramItem));
}

TEST_F(Win32MainWindowTest, ACheckOfTheExampleShowsTheHeadlessRowsAndCopiesTheHeadlessBytes) {
    const std::string program = "C:\\WINDOWS\\WRITE.EXE";
    start();
    ::SetWindowTextW(control(Control::PathField), ToUtf16(program).c_str());
    // Alt+V is the Start button's letter.
    ::PostMessageW(control(Control::PathField), WM_SYSCHAR, 'v', 0x20000000);
    // The key was posted, not sent, so it goes through the window's own message loop, where it can
    // be recognised as a button's letter. Bit 29 of its lParam says that Alt is down.
    window->dispatchPending();
    EXPECT_TRUE(answerer.seen().empty());

    const std::string headless = headlessCheck(program);
    // More than three rows are demanded so that the comparison below cannot pass on two nearly
    // empty results.
    EXPECT_GT(ListView_GetItemCount(control(Control::Grid)), 3);
    EXPECT_EQ(shownText(), headless);
    EXPECT_TRUE(enabled(Control::PrintButton));
    ASSERT_TRUE(menuEnabled(Control::CopyItem));

    // The clipboard must hold the same text as the headless output, with the header row, tabs and
    // line ends included.
    menuItem(Control::CopyItem);
    EXPECT_EQ(clipboardUnicodeText(), headless);
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(Win32MainWindowTest, TheLanguageSwitchRelabelsEverythingAndTheAboutDialogFollows) {
    start();
    menuItem(Control::LanguageItem);
    EXPECT_EQ(WindowTextOf(main()), "Tambrix - Programm V2.3");
    EXPECT_EQ(caption(Control::PathLabel), "&Programm:");
    EXPECT_EQ(caption(Control::SearchFileButton), "D&urchsuchen");
    EXPECT_EQ(caption(Control::StartButton), "&Tambrix");
    EXPECT_EQ(caption(Control::PrintButton), "D&rucken");
    EXPECT_EQ(menuCaption(Control::FileMenu), "&Datei");
    EXPECT_EQ(menuCaption(Control::CopyItem), "In &Zwischenablage kopieren");
    // The item names the language it would switch to, so in the German window its caption is
    // English.
    EXPECT_EQ(menuCaption(Control::LanguageItem), "&Set english version");
    // Only the header is compared, by cutting the text at its first line end.
    EXPECT_EQ(shownText().substr(0, shownText().find("\r\n")),
              "Name\tProduktname\tFilename\tFileversion\tFilegrösse\tFiledatum\tFilezeit\tCheck");
    // The label grows with its text.
    RECT label{};
    ::GetClientRect(control(Control::PathLabel), &label);
    // The German label is longer than the English one, so its client width must exceed the
    // designed width.
    EXPECT_GT(label.right, window::DesignOf(Control::PathLabel).place.width);

    // The About dialog is opened twice by different ways, with the button in German and from the
    // menu bar in English, and each time the answerer has closed it before the call returns.
    click(Control::InfoButton);
    menuItem(Control::LanguageItem);
    EXPECT_EQ(caption(Control::StartButton), "Check &Version");
    menuItem(Control::InfoMenu);
    const std::vector<DialogAnswerer::Seen> seen = answerer.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Info über Tambrix V2.3");
    // rfind with start position 0 can match only at the beginning, so this checks how the text
    // starts and leaves the rest open.
    EXPECT_EQ(seen[0].text.rfind("\r\n  Tambrix für Windows V 2.3\r\n\r\n", 0), 0u) << seen[0].text;
    EXPECT_EQ(seen[1].caption, "About Tambrix V2.3");
    EXPECT_EQ(seen[1].text.rfind("\r\n  Tambrix for Windows V 2.3\r\n\r\n", 0), 0u) << seen[1].text;
}

TEST_F(Win32MainWindowTest, AFailedStartAndARunTimeErrorShowTheirMessagesAndTheWindowWorksOn) {
    start();
    struct {
        std::string caption;
        bool fileMenu = false, hourglass = true;
    } whenShown;
    // Runs on the answering thread while the test's thread serves the dialog. The answer is posted
    // only after the function returns, so the values are complete when check() comes back. The
    // second dialog overwrites those of the first, so the checks below see the run-time error's.
    answerer.setOnDialog([&](HWND) {
        whenShown = {caption(Control::StartButton), menuEnabled(Control::FileMenu), false};
    });
    check("C:\\NOPE.EXE");
    check("D:\\GAME.EXE");
    const std::vector<DialogAnswerer::Seen> seen = answerer.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Wrong Programname");
    EXPECT_EQ(seen[0].text, "Program 'C:\\NOPE.EXE' does not exist!");
    EXPECT_EQ(seen[1].caption, "Tambrix V2.3");
    // The run-time error's text is German even though the window is in English.
    EXPECT_EQ(seen[1].text, "Ungültiges Laufwerk.");
    EXPECT_FALSE(seen[1].okCancel);
    EXPECT_EQ(whenShown.caption, "Check &Version"); // the run-time error shows once the window is idle
    EXPECT_TRUE(whenShown.fileMenu);
    EXPECT_FALSE(hourglass());
    // The window works on.
    check("C:\\WINDOWS\\WRITE.EXE");
    // Still two dialogs: the third check ran without any message.
    EXPECT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(shownText(), headlessCheck("C:\\WINDOWS\\WRITE.EXE"));
}

TEST_F(Win32MainWindowTest, SearchOpensInTheFolderOfThePathWithTheDesignedFilterAndTakesTheChosenFile) {
    start();
    // The file dialog browses the real file system, not the simulated machine, so the test needs a
    // folder that exists wherever it runs.
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::string folder = FromUtf16(windows);
    ::SetWindowTextW(control(Control::PathField), ToUtf16(folder + "\\NOSUCH\\notepad.exe").c_str());
    struct {
        std::string folder, filter;
    } shown;
    // The folder and filter are read while the dialog is open. The name is set under both edt1 and
    // cmb13 because the file name field can have either id, depending on the dialog's style.
    answerer.setOnDialog([&](HWND dialog) {
        wchar_t text[MAX_PATH] = {};
        ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
        shown.folder = FromUtf16(text);
        shown.filter = WindowTextOf(::GetDlgItem(dialog, cmb1));
        // The user types a file's name and confirms.
        ::SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(L"notepad.exe"));
        ::SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(L"notepad.exe"));
    });
    click(Control::SearchFileButton);
    ASSERT_EQ(answerer.seen().size(), 1u);
    // The folder of the path does not exist: the dialog opens in the nearest one above it.
    EXPECT_EQ(upperCase(shown.folder), upperCase(folder));
    EXPECT_EQ(shown.filter, "Programme (*.exe)");
    // The dialog may return the path in another case than it was given, so both sides are
    // converted first.
    EXPECT_EQ(upperCase(caption(Control::PathField)), upperCase(folder + "\\notepad.exe"));
}

TEST_F(Win32MainWindowTest, CancelDuringACheckReturnsToIdleAtOnceUnderTheHourglassUntilThen) {
    start();
    // The starting values are the opposite of what is expected, so the test fails if the callback
    // never runs.
    struct {
        std::string caption;
        bool fileMenu = true, search = true, hourglass = false;
        std::string afterCancel;
    } during;
    // Rounds are counted from the creation of the services, so those of start-up are subtracted.
    // If 4 rounds have passed, the check's first one is 5, and 5 - 4 = 1.
    const int base = services.dispatchRounds();
    services.setOnDispatch([&](int round) {
        if (round - base != 1)
            return;
        during.caption = caption(Control::StartButton);
        during.fileMenu = menuEnabled(Control::FileMenu);
        during.search = enabled(Control::SearchFileButton);
        during.hourglass = hourglass();
        // During a check the Start button is Cancel. The click is handled inside the check's own
        // dispatch round, so the caption read next shows that the window is idle before the check
        // has unwound.
        click(Control::StartButton);
        during.afterCancel = caption(Control::StartButton);
    });
    check("C:\\WINDOWS\\WRITE.EXE");
    // The callback refers to locals of this test, while the services live on until the fixture is
    // destroyed.
    services.setOnDispatch(nullptr);

    EXPECT_EQ(during.caption, "C&ancel");
    EXPECT_FALSE(during.fileMenu);
    EXPECT_FALSE(during.search);
    EXPECT_TRUE(during.hourglass);
    EXPECT_EQ(during.afterCancel, "Check &Version");
    EXPECT_TRUE(services.launches().empty()); // the first snapshot was cancelled: nothing started
    // One row is what the grid holds before any check, so the cancelled snapshot has added none.
    EXPECT_EQ(ListView_GetItemCount(control(Control::Grid)), 1);
    EXPECT_TRUE(menuEnabled(Control::FileMenu));
    EXPECT_FALSE(hourglass());
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(Win32MainWindowTest, ClosingIsRefusedDuringACheckAndWritesTheSettingsAfterIt) {
    start();
    // Column 1 is Productname, whose width must turn up in the settings as Productname=150.
    ListView_SetColumnWidth(control(Control::Grid), 1, 150); // as the user drags it
    // Starts as true so that a callback that never runs makes the test fail.
    bool closedDuring = true;
    const int base = services.dispatchRounds();
    services.setOnDispatch([&](int round) {
        if (round - base == 1) {
            ::SendMessageW(main(), WM_CLOSE, 0, 0);
            closedDuring = !::IsWindow(main());
        }
    });
    check("C:\\WINDOWS\\WRITE.EXE");
    services.setOnDispatch(nullptr);
    EXPECT_FALSE(closedDuring);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].caption, "Program is still running!");

    // The handle is kept because the window is about to go, and IsWindow has to be asked about the
    // old one.
    const HWND handle = main();
    ::SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(handle));
    std::ifstream file(profile.path() / "profile" / "TAMBRIX.INI", std::ios::binary);
    std::stringstream settings;
    settings << file.rdbuf();
    // The file must hold the checked path, the dragged width and the language. This test never
    // switches the language, so Language=2 is what the English window writes.
    EXPECT_NE(settings.str().find("Programm=C:\\WINDOWS\\WRITE.EXE"), std::string::npos) << settings.str();
    EXPECT_NE(settings.str().find("Productname=150"), std::string::npos) << settings.str();
    EXPECT_NE(settings.str().find("Language=2"), std::string::npos) << settings.str();
}

} // namespace
} // namespace tambrix::testing
