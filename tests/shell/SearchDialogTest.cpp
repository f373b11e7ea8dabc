/*
 * Runs the program search behind SearchFileButton in two settings: over the drives and files of a
 * simulated machine, and with Qt's QFileDialog over real files in a temporary folder. In both, a
 * test fills the path field Text1, clicks the button and works on the dialog inside
 * answerer.onDialog, which runs before the click returns. The field is input and output at once:
 * its text decides the folder and the name the dialog starts with, and an accepted dialog writes
 * the chosen path back. Results needed later are copied to locals in the callback and checked
 * after it.
 */
#include "shell/WindowFixture.h"

#include "platform/linux/LinuxServices.h"
#include "support/TestWorld.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>

namespace tambrix::testing {
namespace {

// Plain strings let a filter list be compared with a braced list of literals.
std::vector<std::string> texts(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

// smallWorld, with a hidden and a system program beside EDIT.EXE, a program one folder down, and
// C:\WINDOWS\SYSTEM known only from the files in it.
World searchWorld() {
    World world = smallWorld();
    // TOOLS is listed as a directory here, unlike C:\WINDOWS\SYSTEM, so both ways of knowing a
    // folder are covered.
    world.directories.push_back("C:\\APPS\\TOOLS");
    world.files.push_back({"C:\\APPS\\QUIET.EXE", 1000, 0, false, false, false, {}});
    // The first flag is the hidden one and the second, set for KERNEL.EXE below, the system one.
    // QUIET.EXE has neither, so it is the control that must stay visible.
    world.files.push_back({"C:\\APPS\\SECRET.EXE", 1000, 0, true, false, false, {}});
    world.files.push_back({"C:\\APPS\\KERNEL.EXE", 1000, 0, false, true, false, {}});
    world.files.push_back({"C:\\APPS\\TOOLS\\ZIP.EXE", 1000, 0, false, false, false, {}});
    return world;
}

// The Search dialog of a simulated machine, driven through its controls as a user would.
class MachineSearchTest : public WindowFixture {
protected:
    MachineSearchTest() : WindowFixture(searchWorld()) {}
    // GoogleTest builds a new fixture for each test, so no test sees the field or language another
    // one left.
    void SetUp() override { start(); }

    // Opens the Search dialog on the field's `path` and hands it to `use`; the dialog is cancelled after
    // `use` unless it has closed it. Returns the path field's text afterwards.
    std::string search(const std::string& path, const std::function<void(QDialog&)>& use) {
        child<QLineEdit>("Text1")->setText(QString::fromStdString(path));
        // Proves that the dialog really opened. Without it a click that opens nothing would skip
        // the expectations inside `use`, and the test would still pass.
        bool shown = false;
        answerer.onDialog = [&](QDialog& dialog) {
            shown = true;
            // Qt's file dialog also has a child called "listView", but as a plain QListView, so
            // the QListWidget type tells the two apart. The callback returns before `use`, because
            // the helpers below use the children they find without a null check.
            if (dialog.findChild<QListWidget*>("listView") == nullptr) {
                ADD_FAILURE() << "not the machine's own file dialog";
                return;
            }
            use(dialog);
        };
        button("SearchFileButton")->click();
        // The callback holds references to `shown` and `use`, which end with this call, so it must
        // not stay installed.
        answerer.onDialog = nullptr;
        EXPECT_TRUE(shown);
        return child<QLineEdit>("Text1")->text().toStdString();
    }
    // Keeps the row order, so the comparisons also check that folders come before files and that
    // names are sorted.
    static std::vector<std::string> shownNames(QDialog& dialog) {
        std::vector<std::string> names;
        auto* list = dialog.findChild<QListWidget*>("listView");
        for (int row = 0; row < list->count(); ++row)
            names.push_back(list->item(row)->text().toStdString());
        return names;
    }
    // Marks the current entry with " <" and keeps the indentation, three spaces for each level
    // below the drive. With C:\APPS open the entries are "A:\", "C:\" and "   APPS <".
    static std::vector<std::string> lookIn(QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>("lookInCombo");
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString() + (i == combo->currentIndex() ? " <" : ""));
        return items;
    }
    // Presses Return in the name field instead of clicking the open button, so the keyboard path
    // is what gets tested.
    static void type(QDialog& dialog, const char* name) {
        auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
        field->setText(QString::fromUtf8(name));
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Emits the signal itself, so it does not matter whether the desktop activates items by single
    // or double click. Folders and files go through the same signal: a folder is opened, a file is
    // taken. The ASSERT leaves only this helper; the calling test goes on.
    static void activate(QDialog& dialog, const char* name) {
        auto* list = dialog.findChild<QListWidget*>("listView");
        const QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        Q_EMIT list->itemActivated(found.constFirst());
    }
};

TEST_F(MachineSearchTest, ShowsTheMachinesDrivesFoldersAndFilesFromTheFieldsFolderAndReturnsItsPath) {
    // The callback is one walk through the tree, and each step starts from the folder the step
    // before it left open, so the steps can't be reordered.
    const std::string chosen = search("C:\\APPS\\EDIT.EXE", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "CMDialog");
        EXPECT_EQ(lookIn(dialog), (std::vector<std::string>{"A:\\", "C:\\", "   APPS <"}));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("fileNameEdit")->text(), "EDIT.EXE");
        // Folders first; of the files those that exist for the check and match "*.EXE".
        EXPECT_EQ(shownNames(dialog), (std::vector<std::string>{"TOOLS", "EDIT.EXE", "QUIET.EXE"}));
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        EXPECT_EQ(types->currentText(), "Programme (*.exe)");
        // The second type adds EDITSPL.DLL, but the hidden SECRET.EXE and the system KERNEL.EXE
        // stay out, so their absence above does not come from the "*.EXE" pattern.
        types->setCurrentIndex(1);
        EXPECT_EQ(shownNames(dialog),
                  (std::vector<std::string>{"TOOLS", "EDIT.EXE", "EDITSPL.DLL", "QUIET.EXE"}));

        dialog.findChild<QToolButton*>("toParentButton")->click();
        // One level up, the APPS entry leaves the look-in list: it holds the drives and the path
        // to the current folder, not folders visited before.
        EXPECT_EQ(lookIn(dialog), (std::vector<std::string>{"A:\\", "C:\\ <"}));
        EXPECT_EQ(shownNames(dialog), (std::vector<std::string>{"APPS", "WINDOWS"}));
        // A drive's root has no parent, so the button is disabled there.
        EXPECT_FALSE(dialog.findChild<QToolButton*>("toParentButton")->isEnabled());
        activate(dialog, "WINDOWS");
        // SYSTEM is offered although it exists only through the paths of the files in it.
        EXPECT_EQ(shownNames(dialog), (std::vector<std::string>{"SYSTEM", "PROGMAN.EXE"}));
        activate(dialog, "SYSTEM");
        EXPECT_EQ(lookIn(dialog), (std::vector<std::string>{"A:\\", "C:\\", "   WINDOWS", "      SYSTEM <"}));
        EXPECT_EQ(shownNames(dialog), (std::vector<std::string>{"GDI.EXE", "KRNL386.EXE"}));
        auto* combo = dialog.findChild<QComboBox*>("lookInCombo");
        // Entry 1 is "C:\" in the list checked above. The signal is emitted by hand because
        // setCurrentIndex does not emit activated, which QComboBox keeps for a choice by the user.
        Q_EMIT combo->activated(1);
        EXPECT_EQ(lookIn(dialog), (std::vector<std::string>{"A:\\", "C:\\ <"}));
        activate(dialog, "APPS");
        activate(dialog, "TOOLS");
        // Activating a file accepts the dialog, so this has to be the last step.
        activate(dialog, "ZIP.EXE");
    });
    EXPECT_EQ(chosen, "C:\\APPS\\TOOLS\\ZIP.EXE");
    // The whole walk must raise no message box.
    EXPECT_TRUE(answerer.seen.empty());

    // The chosen program is what the check then starts.
    button("StartButton")->click();
    // Has to hold before launches()[0] is read below.
    ASSERT_EQ(services.launches().size(), 1u);
    EXPECT_EQ(services.launches()[0].path, "C:\\APPS\\TOOLS\\ZIP.EXE");
}

TEST_F(MachineSearchTest, StartsInTheFieldsFolderOrTheNearestAboveItAndTakesThe79CharactersAsItsName) {
    // 8 characters of folder, 100 of X and 4 of extension make 112. Cut to 79, the path keeps its
    // folder and 79 - 8 = 71 of the X, and the extension is lost, which is the name the last case
    // expects.
    const std::string longName = "C:\\APPS\\" + std::string(100, 'X') + ".EXE";
    const struct {
        std::string field;
        // The expected look-in entries in the form lookIn() gives, with the start folder marked.
        std::vector<std::string> lookIn;
        // Only the file's name when its own folder could be opened. If the dialog had to fall back
        // to another folder, the field's whole text stays, as for D:\GAME.EXE, so that the given
        // path is not lost.
        std::string name;
    } cases[] = {
        {"C:\\APPS\\TOOLS\\ZIP.EXE", {"A:\\", "C:\\", "   APPS", "      TOOLS <"}, "ZIP.EXE"},
        {"c:\\apps\\nowhere\\deeper\\X.EXE",
         {"A:\\", "C:\\", "   apps <"},
         "c:\\apps\\nowhere\\deeper\\X.EXE"},
        {"EDIT.EXE", {"A:\\", "C:\\", "   WINDOWS <"}, "EDIT.EXE"}, // from the current folder
        {"", {"A:\\", "C:\\", "   WINDOWS <"}, ""},
        {"D:\\GAME.EXE", {"A:\\", "C:\\", "   WINDOWS <"}, "D:\\GAME.EXE"}, // no drive D
        {"A:\\SETUP.EXE", {"A:\\ <", "C:\\"}, "SETUP.EXE"},
        {longName, {"A:\\", "C:\\", "   APPS <"}, longName.substr(8, 79 - 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The callback only reads, so search() cancels the dialog for each case. In the last case
        // the field must then still hold all 112 characters: the cut applies to what the dialog
        // gets, not to the field.
        const std::string after = search(c.field, [&](QDialog& dialog) {
            EXPECT_EQ(lookIn(dialog), c.lookIn);
            EXPECT_EQ(dialog.findChild<QLineEdit*>("fileNameEdit")->text().toStdString(), c.name);
        });
        EXPECT_EQ(after, c.field); // cancelled: the field stays
    }
}

TEST_F(MachineSearchTest, ATypedNameOpensAFolderOrTakesAFileAndAnythingElseIsNotFound) {
    const struct {
        // Names are resolved from the open folder C:\APPS: "..\WINDOWS\PROGMAN.EXE" goes up one
        // level first, and "\WINDOWS" starts at the root of the current drive. Case does not
        // matter, as quiet.exe yields QUIET.EXE. The hidden SECRET.EXE counts as not found even
        // when its exact name is typed.
        const char* typed;
        std::string taken;   // the field afterwards; empty: the dialog is still open
        std::string folder;  // the folder shown while it is open
        std::string message; // a "not found" message
    } cases[] = {
        {"quiet.exe", "C:\\APPS\\QUIET.EXE", "", ""},
        {"..\\WINDOWS\\PROGMAN.EXE", "C:\\WINDOWS\\PROGMAN.EXE", "", ""},
        {"C:\\WINDOWS\\SYSTEM\\KRNL386.EXE", "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE", "", ""},
        {"TOOLS", "", "C:\\APPS\\TOOLS", ""},
        {"\\WINDOWS", "", "C:\\WINDOWS", ""},
        {"A:", "", "A:\\", ""},
        {"SECRET.EXE", "", "C:\\APPS",
         "SECRET.EXE\nFile not found.\nPlease verify the correct file name was given."},
        {"D:\\GAME.EXE", "", "C:\\APPS",
         "D:\\GAME.EXE\nFile not found.\nPlease verify the correct file name was given."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Stays empty when the typed name closed the dialog, which is what the cases with a taken
        // file expect.
        std::string folder;
        std::vector<ModalAnswerer::Seen> messages;
        const std::string after = search("C:\\APPS\\EDIT.EXE", [&](QDialog& dialog) {
            ModalAnswerer inner; // answers the dialog's own message box inside this callback
            type(dialog, c.typed);
            // `inner` ends with the callback, so what it saw is copied out here. Typing has
            // returned by now, which means that a message box, if there was one, has been
            // answered.
            messages = inner.seen;
            // An accepted dialog is hidden already, so only one that is still open reports its
            // folder. The folder is read from the entry's data, because its text is just the
            // indented last part.
            if (dialog.isVisible())
                folder = dialog.findChild<QComboBox*>("lookInCombo")->currentData().toString().toStdString();
        });
        EXPECT_EQ(after, c.taken.empty() ? "C:\\APPS\\EDIT.EXE" : c.taken);
        EXPECT_EQ(folder, c.folder);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            // Stops the test before messages[0] would be read from an empty list.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text.toStdString(), c.message);
            EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        }
    }
}

TEST_F(MachineSearchTest, ItsLabelsAndButtonsAreQtsOwnInTheWindowsLanguage) {
    // Opens the dialog anew on each call, so the second call sees the texts of the language chosen
    // in between.
    const auto labels = [&] {
        std::vector<std::string> seen;
        search("C:\\APPS\\EDIT.EXE", [&](QDialog& dialog) {
            seen = {dialog.windowTitle().toStdString()};
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                seen.push_back(dialog.findChild<QLabel*>(name)->text().toStdString());
            // Text and tooltip are joined into one string, so a label matches in whichever of the
            // two it stands, and an unexpected second text would break the comparison.
            for (const char* name : {"openButton", "toParentButton"})
                seen.push_back(dialog.findChild<QAbstractButton*>(name)->text().toStdString() +
                               dialog.findChild<QAbstractButton*>(name)->toolTip().toStdString());
            seen.push_back(dialog.findChild<QDialogButtonBox*>("buttonBox")
                               ->button(QDialogButtonBox::Cancel)
                               ->text()
                               .toStdString());
        });
        return seen;
    };
    EXPECT_EQ(labels(), (std::vector<std::string>{"Open", "Look in:", "File &name:", "Files of type:",
                                                  "&Open", "Parent Directory", "Cancel"}));
    // A start without a settings file is in English; this switches the window to German.
    window->onLanguageClicked();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Öffnen", "Suchen in:", "Datei&name:", "Dateien des Typs:",
                                                  "&Öffnen", "Übergeordnetes Verzeichnis", "Abbrechen"}));
}

// On this machine the Search dialog is Qt's, with a filter for the programs that carry no extension first.
class DesktopSearchTest : public ::testing::Test {
protected:
    DesktopSearchTest() {
        platform::linuxos::LinuxOptions options;
        // Profile and cache both lie in the temporary folder, so the test neither reads nor
        // changes the settings of the user who runs it.
        options.profileDirectory = (directory.path() / "profile").string();
        options.cacheDirectory = (directory.path() / "cache").string();
        services.emplace(options);
        window = std::make_unique<shell::MainWindow>(*services);
        window->startUp();
        namespace fs = std::filesystem;
        tool = directory.write("bin/tool", "#!/bin/sh\n");
        // Execute permission for the owner is what makes `tool` pass the first filter. notes.txt
        // and SETUP.EXE get none, so each filter has a file to leave out.
        fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        directory.write("bin/notes.txt", "text\n");
        directory.write("bin/SETUP.EXE", "MZ");
        fs::create_directories(directory.path() / "bin" / "lib");
        bin = (directory.path() / "bin").string();
    }

    // What the dialog's list shows once it shows `expected` (or once the wait ran out): the model reads the
    // folder on a thread and applies a filter after that, so a count alone could catch it half done.
    static std::vector<std::string> shown(QFileDialog& dialog, const std::vector<std::string>& expected) {
        // Rows are read below the view's root index, since the model holds more than the folder
        // shown.
        auto* view = dialog.findChild<QListView*>("listView");
        const auto names = [view] {
            std::vector<std::string> out;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                out.push_back(
                    view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
            // Sorting makes the result independent of the view's order. Capitals come first by
            // byte value, so "SETUP.EXE" stands before "lib" in the expected lists.
            std::sort(out.begin(), out.end());
            return out;
        };
        (void)QTest::qWaitFor([&] { return names() == expected; }, 20000);
        // Reads once more instead of reporting the timeout, so a failing comparison prints the
        // names that were really there.
        return names();
    }

    // Members are destroyed in reverse order: the window goes before the services it was built on,
    // and the folder that holds their files goes last.
    TempDirectory directory;
    std::optional<platform::linuxos::LinuxServices> services;
    ModalAnswerer answerer;
    std::unique_ptr<shell::MainWindow> window;
    std::string tool, bin;
};

TEST_F(DesktopSearchTest, OffersExecutableFilesFirstAndStartsInTheFieldsFolderOrTheNearestAboveIt) {
    QStringList filters;
    QString folder, selectedFilter;
    bool list = false;
    std::vector<std::string> executables, programs, all;
    answerer.onDialog = [&](QDialog& dialog) {
        // The cast to a reference throws if the dialog is not Qt's file dialog, so a wrong kind
        // can't pass unnoticed.
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        filters = files.nameFilters();
        folder = files.directory().absolutePath();
        selectedFilter = files.selectedNameFilter();
        // The first opening is only about the start folder; the slower listing under each filter
        // waits for the second one.
        if (!list)
            return;
        executables = shown(files, {"lib", "tool"});
        files.selectNameFilter(filters.value(1));
        // SETUP.EXE is expected under "*.exe", so the pattern has to match regardless of case.
        // Folders such as lib remain under each filter.
        programs = shown(files, {"SETUP.EXE", "lib"});
        files.selectNameFilter(filters.value(2));
        all = shown(files, {"SETUP.EXE", "lib", "notes.txt", "tool"});
    };
    // bin/lib exists but "gone" does not, so bin/lib is the nearest folder above the file.
    window->findChild<QLineEdit*>("Text1")->setText(QString::fromStdString(bin + "/lib/gone/deeper/prog"));
    window->findChild<QPushButton*>("SearchFileButton")->click();
    EXPECT_EQ(texts(filters),
              (std::vector<std::string>{"Executable files (*)", "Programme (*.exe)", "All files (*)"}));
    EXPECT_EQ(selectedFilter, "Executable files (*)");
    EXPECT_EQ(folder.toStdString(), bin + "/lib");

    list = true;
    window->findChild<QLineEdit*>("Text1")->setText(QString::fromStdString(bin + "/tool"));
    window->findChild<QPushButton*>("SearchFileButton")->click();
    EXPECT_EQ(folder.toStdString(), bin);
    // The first filter shows folders and what may be executed, such as a program without an extension.
    EXPECT_EQ(executables, (std::vector<std::string>{"lib", "tool"}));
    EXPECT_EQ(programs, (std::vector<std::string>{"SETUP.EXE", "lib"}));
    EXPECT_EQ(all, (std::vector<std::string>{"SETUP.EXE", "lib", "notes.txt", "tool"}));
}

TEST_F(DesktopSearchTest, HandsTheDialog79CharactersAndTakesTheChosenFile) {
    const std::string longPath = bin + "/" + std::string(120, 'a') + ".exe";
    QString offered;
    answerer.onDialog = [&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        // Read before selectFile() below replaces the offered selection with the tool.
        offered = files.selectedFiles().value(0);
        files.selectFile(QString::fromStdString(tool));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
        // going through the base still runs the file dialog's own version.
        static_cast<QDialog&>(files).accept();
    };
    auto* field = window->findChild<QLineEdit*>("Text1");
    field->setText(QString::fromStdString(longPath));
    window->findChild<QPushButton*>("SearchFileButton")->click();
    // The 120 letters alone exceed the limit, so the path is cut whatever the length of the
    // temporary folder's name.
    EXPECT_EQ(offered.toStdString(), longPath.substr(0, 79));
    EXPECT_EQ(field->text().toStdString(), tool);

    // Cancelled, the dialog leaves the field as it was; the File menu's item opens the same dialog.
    answerer.onDialog = nullptr;
    window->findChild<QAction*>("Durchsuchen1")->trigger();
    EXPECT_EQ(field->text().toStdString(), tool);
}

} // namespace
} // namespace tambrix::testing
