/*
 * Drives the main window model through its commands and checks what reaches the view: captions,
 * enabled controls, cursor, messages, clipboard and the settings file. `start` writes the
 * settings, shows the designed form and runs start-up; `check` fills the path field and sends
 * Start, which returns only when the whole check is over. What has to happen during a check is
 * therefore hooked in with `atRound`, which runs inside the machine's dispatch rounds. A started
 * program stays in the simulated module and task lists, so a second check of it waits unless the
 * test shortens those lists first.
 */
#include "window/MainWindowModel.h"

#include "base/FileContent.h"
#include "output/ClipboardText.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/TempDirectory.h"
#include "support/TestWorld.h"
#include "window/AccessKeys.h"
#include "window/FakeWindowView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace tambrix::window {
namespace {

using testing::FakeWindowView;

// smallWorld, with a program on a drive the machine does not have (its start fails with a run-time
// error).
testing::World windowWorld() {
    testing::World world = testing::smallWorld();
    // The file is listed although its drive is missing, so the check accepts the path and gets as
    // far as the start. A path that is not listed ends earlier, with the message about a wrong
    // program name.
    world.files.push_back(
        {"D:\\GAME.EXE", 1000, testing::stamp(1995, 3, 1, 10, 20), false, false, false, {}});
    return world;
}

const char* languageName(Language language) {
    return language == Language::German ? "German" : "English";
}

// The settings file's language line for `language`.
std::string settingsFor(Language language) {
    // The settings store German as 1 and English as 2, the same numbers that languageSetting()
    // returns.
    return std::string("[Init]\nLanguage=") + (language == Language::German ? "1" : "2") + "\n";
}

// A main window model on the simulated machine, shown by a fake view, with a settings directory of its own.
class MainWindowModelTest : public ::testing::Test {
protected:
    // The fake view asks this pointer when it is told to close. It is set in the constructor body,
    // when all members exist.
    MainWindowModelTest() { view.model = &model; }

    void writeSettings(const std::string& text) { profile.write("TAMBRIX.INI", text); }
    // A file that cannot be read gives an empty string, so tests can search the result without a
    // case of its own.
    std::string settingsFile() const {
        return ReadFileContent((profile.path() / "TAMBRIX.INI").string()).value_or(std::string());
    }
    // The form as the view builds it, then start-up with the settings given.
    void start(const std::string& settings) {
        // The settings must be on disk before startUp reads them, and the designed form must be
        // shown first because start-up changes what it set. Some tests call this several times on
        // the same model, once for each language.
        writeSettings(settings);
        model.showDesignedForm();
        model.startUp();
    }
    void start(Language language) { start(settingsFor(language)); }
    // Sets the field directly, so no path line appears in view.calls. The call comes back after
    // the check has finished, failed or been cancelled, and the caller sees the final state.
    void check(const std::string& path) {
        view.path = path;
        model.command(Command::Start);
    }
    // Runs `during` at the given dispatch round from now (the first round of the next check is 1).
    void atRound(int round, std::function<void()> during) {
        // The machine's round counter goes on from check to check, so the target is relative: with
        // 12 rounds done, round 1 fires when the counter reads 13. The hook is kept after this
        // call, hence the captures by value, and a passed round does not come again for it.
        const int base = services.dispatchRounds();
        services.setOnDispatch([round, base, during](int now) {
            if (now - base == round)
                during();
        });
    }
    std::string caption(Control control) const { return view.shown[control].caption; }
    bool enabled(Control control) const { return view.shown[control].enabled; }
    // The grid holds its text in the model's encoding; the conversion lets a cell be compared with
    // a UTF-8 literal such as Filegrösse.
    std::string gridCell(int column, int row) const {
        return ToUtf8(model.grid().cell(column, row), model.encoding());
    }

    // The order of these members matters: the services need the directory's path, and the model is
    // built on the services and the view. Destruction runs the other way, so the model goes first.
    testing::TempDirectory profile;
    platform::simulated::SimulatedServices services{windowWorld(), profile.path().string()};
    FakeWindowView view;
    MainWindowModel model{services, view};
};

TEST_F(MainWindowModelTest, TheDesignedFormShowsItsOwnCaptionsWithPrintAndCopyDisabled) {
    model.showDesignedForm();
    EXPECT_EQ(view.shown.title, "Tambrix - Programm V1.2");
    EXPECT_EQ(caption(Control::StartButton), "&Tambrix");
    EXPECT_EQ(caption(Control::CopyItem), "In Zwischenablage kopieren"); // no underlined letter yet
    EXPECT_EQ(caption(Control::InfoButton), "&Info");
    EXPECT_EQ(caption(Control::OptionMenu), "&Option");
    EXPECT_EQ(caption(Control::InfoMenu), "Inf&o");
    EXPECT_FALSE(enabled(Control::PrintButton));
    EXPECT_FALSE(enabled(Control::CopyItem));
    EXPECT_TRUE(enabled(Control::PrintItem)); // printing from the menu is possible before the first check
    EXPECT_TRUE(enabled(Control::FileMenu));
    // Empty means that no language has been applied yet; the captions seen here come from the
    // form's design.
    EXPECT_FALSE(view.shown.captionsLanguage);
    EXPECT_FALSE(view.shown.extendedSearch);
    EXPECT_FALSE(view.shown.busy);
    // Showing the form empties the path field and places the window once, with the designed frame
    // and row height.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"path ", "place 190,214 649x539 row 15"}));
    EXPECT_EQ(view.placed.columnWidths, (std::array{78, 120, 87, 81, 64, 60, 48, 52}));
    EXPECT_EQ(gridCell(0, 0), ""); // the header row stays empty until the language is applied
}

// Every caption's underlined letter, in the order of Control (the grid, the field and the separator have
// none). Within the window and within each menu no two share a letter, except "&Option" and "Inf&o".
TEST_F(MainWindowModelTest, CaptionsAndTheirUnderlinedLettersInBothLanguages) {
    // Each string has one character for each control of the form, a dash where there is no letter.
    // A letter may come twice, such as V in the English string, because a menu's entries are told
    // apart only from each other.
    const struct {
        Language language;
        const char* title;
        const char* letters;
    } cases[] = {
        {Language::German, "Tambrix - Programm V2.3", "--UTRIPDDRZ-TBOESOC"},
        {Language::English, "Tambrix - Program V2.3", "--SVRIPFSRC-VXOEDON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(languageName(c.language));
        start(c.language);
        EXPECT_EQ(view.shown.title, c.title);
        EXPECT_EQ(view.shown.captionsLanguage, c.language);
        // Reads the captions from the view in the order of FormDesign(), so a new or moved control
        // changes the expected strings above.
        std::string letters;
        for (const ControlDesign& design : FormDesign())
            letters += MnemonicOf(caption(design.control)).value_or('-');
        EXPECT_EQ(letters, c.letters);

        // Looks up each letter among those seen before it and stops at the first repeat; captions
        // without a letter are passed over.
        const auto unique = [&](const std::vector<Control>& scope) {
            std::string seen;
            for (const Control control : scope) {
                const char letter = MnemonicOf(caption(control)).value_or('-');
                if (letter != '-' && seen.find(letter) != std::string::npos)
                    return false;
                seen += letter;
            }
            return true;
        };
        // The Info menu is left out of this list because its letter o is shared with the Option
        // menu on purpose.
        EXPECT_TRUE(
            unique({Control::FileMenu, Control::OptionMenu, Control::PathLabel, Control::SearchFileButton,
                    Control::StartButton, Control::PrintButton, Control::InfoButton}));
        EXPECT_TRUE(unique(MenuEntries(Control::FileMenu)));
        EXPECT_TRUE(unique(MenuEntries(Control::OptionMenu)));
    }
}

TEST_F(MainWindowModelTest, StartUpStartsTheSecondInstanceFirstThenAppliesTheSettingsAndTheLanguage) {
    // The screen's 120 dpi show in the second placement, where the row height is 20 instead of the
    // designed 15.
    view.screens.logicalDpiY = 120;
    // Language 3 is neither of the two known values and is brought to 1, German. The frame is
    // given in another order than the placement line prints it: left 40, top 30, then 700 by 400.
    start("[Init]\nProgramm=C:\\APPS\\EDIT.EXE\nLanguage=3\nWaitForAnswer=1\n"
          "[Window]\nHeight=400\nWidth=700\nTop=30\nLeft=40\n[Table]\nFilename=99\n");
    // The second instance is started after the designed form is shown and before any setting
    // reaches the window.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"path ", "place 190,214 649x539 row 15", "second instance",
                                        "path C:\\APPS\\EDIT.EXE", "place 40,30 700x400 row 20"}));
    // Only the third column has a width in the settings, the others keep their design.
    EXPECT_EQ(view.placed.columnWidths[2], 99);
    EXPECT_TRUE(view.shown.extendedSearch);
    EXPECT_EQ(view.shown.captionsLanguage, Language::German);
    EXPECT_EQ(caption(Control::CopyItem), "In &Zwischenablage kopieren");
    EXPECT_EQ(model.applicationTitle(), "Tambrix V2.3");
    EXPECT_EQ(gridCell(4, 0), "Filegrösse");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_NE(settingsFile().find("Language=1\n"), std::string::npos) << "normalised and written at once";
}

TEST_F(MainWindowModelTest, AFailedStartUpShowsTheErrorUnderTheTitleInForceAndKeepsTheDesignedCaptions) {
    // The title shows how far start-up came: a language that cannot be read fails while V2.2 is
    // still in force, the later failures come under V2.3. What was read before the failure stays:
    // Height=400 is applied although Width=abc fails, which gives 649x400. The error text is
    // German even with Language=2.
    const struct {
        const char* name;
        const char* settings;
        const char* text;
        const char* caption;
        const char* placed;
    } cases[] = {
        {"language out of range", "[Init]\nLanguage=40000\n", "Bereichsüberschreitung.", "Tambrix V2.2",
         "place 190,214 649x539 row 15"},
        {"width no number", "[Init]\nLanguage=2\n[Window]\nHeight=400\nWidth=abc\n",
         "'abc' ist kein gültiger Integerwert.", "Tambrix V2.3", "place 190,214 649x400 row 15"},
        // The place read before the failure is kept on a screen all the same.
        {"column no number", "[Window]\nLeft=5000\n[Table]\nName=x\n", "'x' ist kein gültiger Integerwert.",
         "Tambrix V2.3", "place 0,0 643x448 row 15"},
    };
    // Each case gets its own directory, machine, view and model, so nothing left by one failed
    // start-up reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDirectory directory;
        platform::simulated::SimulatedServices machine(windowWorld(), directory.path().string());
        FakeWindowView shown;
        MainWindowModel failing(machine, shown);
        directory.write("TAMBRIX.INI", c.settings);
        failing.showDesignedForm();
        failing.startUp();
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_EQ(shown.messages[0].text, c.text);
        EXPECT_EQ(shown.messages[0].caption, c.caption);
        EXPECT_EQ(shown.messages[0].icon, MessageIcon::Stop);
        // The calls before it are the two of the designed form, the second instance and one more;
        // the fifth is the placement after the settings, made even when reading them stopped half
        // way.
        EXPECT_EQ(shown.calls.at(4), c.placed);
        EXPECT_EQ(shown.shown.title, "Tambrix - Programm V1.2");
        EXPECT_FALSE(shown.shown.captionsLanguage);
        EXPECT_EQ(ToUtf8(failing.grid().cell(0, 0), failing.encoding()), "");
    }
}

TEST_F(MainWindowModelTest, EachRunStateShowsItsCaptionMenusAndCursorInBothLanguages) {
    // The four flags are the expected Cancel caption, enabled File menu, enabled browse button and
    // hourglass. In Starting the menu is already locked while the browse button still works; in
    // Cancelling both are free again but the hourglass stays.
    const struct {
        RunState state;
        bool cancel, fileMenu, browse, busy;
    } cases[] = {
        {RunState::Idle, false, true, true, false},
        {RunState::Starting, true, false, true, false},
        {RunState::WaitingForRunningCopy, true, false, false, true},
        {RunState::Running, true, false, false, true},
        {RunState::Cancelling, false, true, true, true},
    };
    for (const Language language : {Language::German, Language::English}) {
        start(language);
        const Texts& texts = TextsFor(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(languageName(language)) + ", state " +
                         std::to_string(static_cast<int>(c.state)));
            // The states are set directly, without a check. The second argument says that no run
            // has reached its end yet, which is why Print and Copy stay disabled in all five
            // states.
            model.runStateChanged(c.state, false);
            EXPECT_EQ(caption(Control::StartButton), c.cancel ? texts.cancelCaption : texts.checkCaption);
            EXPECT_EQ(caption(Control::CheckItem), texts.window.startItem)
                << "the menu item keeps its caption";
            EXPECT_EQ(enabled(Control::FileMenu), c.fileMenu);
            EXPECT_EQ(enabled(Control::SearchFileButton), c.browse);
            EXPECT_EQ(view.shown.busy, c.busy);
            EXPECT_TRUE(view.shown.acceptsInput);
            EXPECT_EQ(view.shown.run, c.state);
            EXPECT_FALSE(enabled(Control::PrintButton));
            EXPECT_FALSE(enabled(Control::CopyItem));
            // Closing is refused exactly while Cancel is offered.
            view.messages.clear();
            // A refusal also shows a message, so the messages are cleared for each state and their
            // number is compared with the answer.
            EXPECT_EQ(model.mayClose(), !c.cancel);
            EXPECT_EQ(view.messages.size(), c.cancel ? 1u : 0u);
        }
    }
}

TEST_F(MainWindowModelTest, ThePromptTakesTheWindowsInputAndLeavesItsControlsAsTheyWere) {
    start(Language::English);
    model.runStateChanged(RunState::Running, false);
    // A copy of the state before the prompt; the prompt may change only whether the window accepts
    // input, not the controls or the cursor.
    const WindowState running = view.shown;
    model.runStateChanged(RunState::Prompting, false);
    EXPECT_FALSE(view.shown.acceptsInput);
    EXPECT_EQ(view.shown.controls, running.controls);
    EXPECT_EQ(view.shown.busy, running.busy);
    // A is the letter of the Cancel caption and would reach the start button in the Running state;
    // under the prompt no letter finds a target.
    EXPECT_FALSE(AccessKeyTarget(view.shown, 'A'));
    model.runStateChanged(RunState::Running, false);
    EXPECT_TRUE(view.shown.acceptsInput);
    // Print and Copy are enabled by the first run that reaches its end, and stay so.
    model.runStateChanged(RunState::Idle, true);
    EXPECT_TRUE(enabled(Control::PrintButton));
    EXPECT_TRUE(enabled(Control::CopyItem));
}

TEST_F(MainWindowModelTest, ACheckShowsCancelWhileItRunsThenFillsTheGridAndEnablesPrintAndCopy) {
    for (const Language language : {Language::German, Language::English}) {
        SCOPED_TRACE(languageName(language));
        start(language);
        WindowState during;
        // Copies the whole state in the first round, since the view has moved on by the time
        // `check` returns.
        atRound(1, [&] { during = view.shown; });
        const int refreshes = view.gridRefreshes;
        // Start-up has its own calls; clearing them here leaves only what the check itself asks of
        // the view.
        view.calls.clear();
        check("C:\\APPS\\EDIT.EXE");
        EXPECT_EQ(during[Control::StartButton].caption, TextsFor(language).cancelCaption);
        EXPECT_FALSE(during[Control::FileMenu].enabled);
        EXPECT_FALSE(during[Control::SearchFileButton].enabled);
        EXPECT_TRUE(during.busy);
        EXPECT_EQ(caption(Control::StartButton), TextsFor(language).checkCaption);
        EXPECT_TRUE(enabled(Control::FileMenu));
        EXPECT_TRUE(enabled(Control::PrintButton));
        EXPECT_TRUE(enabled(Control::CopyItem));
        EXPECT_FALSE(view.shown.busy);
        EXPECT_EQ(view.shown.run, RunState::Idle);
        EXPECT_EQ(gridCell(0, 1), "EDIT");
        EXPECT_GT(view.gridRefreshes, refreshes);
        EXPECT_EQ(view.calls, std::vector<std::string>{"front"}); // brought to the front after the start
        // Cuts the lists back to the entries that were there before EDIT was started. Otherwise
        // the second language's check would find a running copy and wait for it.
        services.world().modules.resize(3);                       // EDIT leaves memory for the next round
        services.world().tasks.resize(1);
    }
}

// The program lookup turns the field's text into the program to check; a text it does not find is tested as
// it stands, and the field keeps what the user typed.
TEST_F(MainWindowModelTest, TheProgramLookupFindsABareNameAndANameItDoesNotFindIsReportedAsTyped) {
    start(Language::English);
    std::vector<std::string> asked;
    // The lookup notes each text it is asked about and knows just one name; nullopt stands for a
    // text it cannot find.
    model.setProgramLookup([&asked](const std::string& text) -> std::optional<std::string> {
        asked.push_back(text);
        if (text == "EDIT")
            return std::string("C:\\APPS\\EDIT.EXE");
        return std::nullopt;
    });
    check("EDIT");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(gridCell(0, 1), "EDIT");
    EXPECT_EQ(view.path, "EDIT");
    EXPECT_FALSE(asked.empty());
    // The model may ask more than once during a check, so the test fixes what was asked and not
    // how often. Had the found path been fed back into the lookup, another text would appear here.
    EXPECT_TRUE(
        std::all_of(asked.begin(), asked.end(), [](const std::string& text) { return text == "EDIT"; }));

    check("NOWHERE");
    ASSERT_EQ(view.messages.size(), 1U);
    EXPECT_EQ(view.messages[0].text, "Program 'NOWHERE' does not exist!");
}

TEST_F(MainWindowModelTest, ACancelClickOffersTheCheckCaptionAtOnceUnderTheHourglass) {
    start(Language::English);
    WindowState afterClick;
    // While a check runs, the Start command is the Cancel click. The state is copied right after
    // it, before the check has had a chance to unwind.
    atRound(1, [&] {
        model.command(Command::Start);
        afterClick = view.shown;
    });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(afterClick[Control::StartButton].caption, "Check &Version");
    EXPECT_TRUE(afterClick[Control::FileMenu].enabled);
    EXPECT_TRUE(afterClick[Control::SearchFileButton].enabled);
    EXPECT_TRUE(afterClick.busy); // the hourglass stays while the check winds down
    // The cancel came in the first round, ahead of the start, so no program was launched.
    EXPECT_TRUE(services.launches().empty());
    EXPECT_FALSE(view.shown.busy);
    EXPECT_TRUE(enabled(Control::PrintButton)); // the run reached its end
}

TEST_F(MainWindowModelTest, TheExtendedSearchPromptsInTheLanguageAndItsAnswerDecidesTheSecondSnapshot) {
    const struct {
        Language language;
        bool ok;
    } cases[] = {{Language::German, true}, {Language::English, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(languageName(c.language)) + (c.ok ? ", OK" : ", Cancel"));
        // The grid must be empty at the beginning for the Cancel case to end with the header
        // alone, so each case has a machine and model of its own.
        testing::TempDirectory directory;
        platform::simulated::SimulatedServices machine(windowWorld(), directory.path().string());
        FakeWindowView shown;
        MainWindowModel prompting(machine, shown);
        directory.write("TAMBRIX.INI", settingsFor(c.language));
        prompting.showDesignedForm();
        prompting.startUp();
        // The command toggles the switch, which is off after these settings.
        prompting.command(Command::ExtendedSearch);
        EXPECT_TRUE(shown.shown.extendedSearch);
        shown.promptAnswer = c.ok;
        shown.path = "C:\\APPS\\EDIT.EXE";
        prompting.command(Command::Start);

        ASSERT_EQ(shown.messages.size(), 1u);
        const FakeWindowView::Message& prompt = shown.messages[0];
        EXPECT_EQ(prompt.caption, TextsFor(c.language).extendedSearchCaption);
        EXPECT_EQ(prompt.text, TextsFor(c.language).extendedSearchText);
        // The message carries a copy of the state at the time it was shown: input blocked and the
        // start button already offering Cancel.
        EXPECT_FALSE(prompt.shown.acceptsInput);
        EXPECT_EQ(prompt.shown[Control::StartButton].caption, TextsFor(c.language).cancelCaption);
        EXPECT_TRUE(shown.shown.acceptsInput);
        ASSERT_EQ(machine.launches().size(), 1u);
        EXPECT_EQ(machine.launches()[0].show, platform::ShowCommand::Normal);
        // OK takes the second snapshot; Cancel refills the previous result, which found nothing.
        EXPECT_EQ(prompting.grid().rowCount(), c.ok ? 4 : 1);
    }
}

TEST_F(MainWindowModelTest, TheLanguageSwitchRelabelsEverythingAndTwoSwitchesGiveTheSameWindowBack) {
    start(Language::English);
    const WindowState english = view.shown;
    model.command(Command::Language);
    EXPECT_EQ(view.shown.captionsLanguage, Language::German);
    EXPECT_EQ(view.shown.title, "Tambrix - Programm V2.3");
    EXPECT_EQ(caption(Control::LanguageItem), "&Set english version");
    EXPECT_EQ(caption(Control::InfoButton), "&Info");
    EXPECT_EQ(gridCell(1, 0), "Produktname");
    EXPECT_EQ(model.languageSetting().value(), 1);
    model.command(Command::Language);
    // Compares the complete state, so a caption that one of the switches forgot would show up
    // here.
    EXPECT_EQ(view.shown, english);
    EXPECT_EQ(gridCell(1, 0), "Productname");
    EXPECT_EQ(model.languageSetting().value(), 2);
}

TEST_F(MainWindowModelTest, ASwitchDuringACheckShowsTheNewLanguagesCancelCaptionAndTheClickStillCancels) {
    start(Language::English);
    std::string duringSwitch;
    // Three steps in one round: switch the language, note the caption, then click. The click must
    // still mean Cancel although the caption has changed under the running check.
    atRound(1, [&] {
        model.command(Command::Language);
        duringSwitch = caption(Control::StartButton);
        model.command(Command::Start);
    });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(duringSwitch, "&Abbrechen");
    EXPECT_TRUE(services.launches().empty());
    // The run ends in the language chosen during it, so the German check caption returns and not
    // the English one it began with.
    EXPECT_EQ(caption(Control::StartButton), "&Tambrix");
}

TEST_F(MainWindowModelTest, AfterAFailedStartUpTheLanguageValueSpeaksEnglishAndTheFirstSwitchGivesGerman) {
    // The value 40000 is refused and the setting stays 0, which is neither language. Messages are
    // then English, and a switch leads from 0 to 1, German.
    start("[Init]\nLanguage=40000\n");
    EXPECT_EQ(model.languageSetting().value(), 0);
    check("C:\\NOPE.EXE");
    EXPECT_EQ(view.messages.back().caption, "Wrong Programname");
    EXPECT_EQ(caption(Control::StartButton), "Check &Version") << "the run's caption is the language's";
    EXPECT_EQ(caption(Control::SearchFileButton), "D&urchsuchen") << "the rest stays as designed";
    model.command(Command::Language);
    EXPECT_EQ(model.languageSetting().value(), 1);
    EXPECT_EQ(caption(Control::StartButton), "&Tambrix");
}

// The simulated machine with its started program as a process of the desktop: each start is a new process,
// which runs until it is ended.
class ProcessServices final : public platform::simulated::SimulatedServices {
public:
    using SimulatedServices::SimulatedServices;
    // The base class starts the program first, so its launches and lists are filled as usual; only
    // then are the process number and the running flag added. The kept copy answers
    // startedProcess().
    platform::StartedProcess startProgram(const platform::StartRequest& request) override {
        m_started = SimulatedServices::startProgram(request);
        m_started.pid = ++m_lastPid;
        m_started.running = true;
        return m_started;
    }
    platform::StartedProcess startedProcess() override { return m_started; }
    // Counts the calls and clears the running flag. The module and task lists are not touched
    // here, so a test that checks the program again has to shorten them itself.
    void endStartedProgram() override {
        ++ends;
        m_started.running = false;
    }
    int ends = 0;

private:
    platform::StartedProcess m_started;
    // Raised before use, so the first started program is process 4001.
    int m_lastPid = 4000;
};

// Off by default, the switch leaves the program running and names it on standard error after each check;
// on, it ends the program first. Its key is written only once it has been on, and read back at start-up.
TEST(MainWindowModelEndProgram, TheSwitchEndsTheProgramAfterTheCheckOrItIsNamedAsLeftRunning) {
    // Built by hand instead of with the fixture, because the services here are of the derived
    // class that tracks a process.
    testing::TempDirectory profile;
    ProcessServices services{windowWorld(), profile.path().string()};
    FakeWindowView view;
    MainWindowModel model{services, view};
    view.model = &model;
    std::vector<std::string> errors;
    view.onStandardError = [&errors](const std::string& line) { errors.push_back(line); };
    // Reads the file again at each call, so it shows what the latest close has written.
    const auto settings = [&] {
        return ReadFileContent((profile.path() / "TAMBRIX.INI").string()).value_or(std::string());
    };
    profile.write("TAMBRIX.INI", "[Init]\nLanguage=1\n");
    model.showDesignedForm();
    model.startUp();
    EXPECT_FALSE(view.shown.endProgram);
    EXPECT_EQ(view.shown[Control::EndProgramItem].caption, "Programm nach dem &Check beenden");

    view.path = "C:\\APPS\\EDIT.EXE";
    model.command(Command::Start);
    EXPECT_EQ(services.ends, 0);
    EXPECT_EQ(errors, std::vector<std::string>{"tambrix: left C:\\APPS\\EDIT.EXE running as process 4001"});
    // Asking to close writes the settings; the window is not closed by it, and the same model goes
    // on with further checks.
    ASSERT_TRUE(model.closeRequested());
    EXPECT_EQ(settings().find("EndProgram"), std::string::npos) << "a switch never turned on is not written";

    errors.clear();
    view.path = "C:\\NOPE.EXE"; // nothing is started, so nothing is ended or named
    model.command(Command::Start);
    EXPECT_TRUE(errors.empty());

    model.command(Command::EndProgram);
    EXPECT_TRUE(view.shown.endProgram);
    EXPECT_TRUE(view.shown.checked(Control::EndProgramItem));
    services.world().modules.resize(3); // EDIT has left memory, so the next check need not wait for it
    services.world().tasks.resize(1);
    view.path = "C:\\APPS\\EDIT.EXE";
    model.command(Command::Start);
    EXPECT_EQ(services.ends, 1);
    EXPECT_TRUE(errors.empty()) << "an ended program is not named";
    ASSERT_TRUE(model.closeRequested());
    EXPECT_NE(settings().find("EndProgram=1"), std::string::npos);

    // A second model on the same settings directory stands for the next start of the application.
    // It takes over the view, so view.shown is its state from here on.
    MainWindowModel again{services, view};
    again.showDesignedForm();
    again.startUp();
    EXPECT_TRUE(view.shown.endProgram);
    // The switch came back as on from the file, so this toggles it off. The key is then written as
    // 0 and not left out, because it has been on before.
    again.command(Command::EndProgram);
    view.model = &again;
    ASSERT_TRUE(again.closeRequested());
    EXPECT_NE(settings().find("EndProgram=0"), std::string::npos) << "turned off, the key says so";
}

// The rows below the header, one column of each, as the grid shows them.
std::vector<std::string> columnShown(const MainWindowModel& model, int column) {
    std::vector<std::string> texts;
    for (int row = model.grid().fixedRows(); row < model.grid().rowCount(); ++row)
        texts.push_back(model.grid().cell(column, row));
    return texts;
}

// A header click sorts by its column, the next one on it turns the order round, the third gives the check's
// order (by name) back; sizes compare as numbers; the clipboard and the next check follow the order shown.
TEST_F(MainWindowModelTest, HeaderClicksSortTheRowsAndTheClipboardAndTheNextCheckFollow) {
    start(Language::English);
    check("C:\\APPS\\EDIT.EXE");
    // The order the check itself gave, kept to compare with after the third click.
    const std::vector<std::string> byName = columnShown(model, 0);
    ASSERT_GE(byName.size(), 3U);
    const int size = ColumnIndex(ResultColumn::FileSize);
    // Turns the cells into numbers, because as text 1000 would come before 99. std::stol throws on
    // a cell without a number, so each row must have a size.
    const auto sizes = [&] {
        std::vector<long> numbers;
        for (const std::string& text : columnShown(model, size))
            numbers.push_back(std::stol(text));
        return numbers;
    };

    model.sortByColumn(size);
    // The flag beside the column is false for rising order; the next click on the same column
    // turns it round.
    EXPECT_EQ(view.shown.order, (GridOrder{size, false}));
    std::vector<long> ascending = sizes();
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_NE(columnShown(model, 0), byName) << "the world's sizes are not in the order of the names";
    // The clipboard's first line is the header. Skipping its line end by 2 characters leaves the
    // first row, whose text up to the tab must be the name now on top of the grid.
    const std::string firstLine = model.clipboardText().substr(model.clipboardText().find("\r\n") + 2);
    EXPECT_EQ(firstLine.substr(0, firstLine.find('\t')), columnShown(model, 0).front());

    model.sortByColumn(size);
    std::vector<long> descending = sizes();
    // Walking backwards, falling sizes rise, and equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    model.sortByColumn(size);
    // The third click leaves no column chosen, which is the default GridOrder, and the rows are
    // back by name.
    EXPECT_EQ(view.shown.order, GridOrder{});
    EXPECT_EQ(columnShown(model, 0), byName);

    // After the reset this is a first click on another column, so two are needed for falling
    // names.
    model.sortByColumn(0);
    model.sortByColumn(0); // names descending
    services.world().modules.resize(3);
    services.world().tasks.resize(1);
    check("C:\\APPS\\EDIT.EXE");
    // The chosen order outlives the check: the rows of the new run arrive with the names falling,
    // without another click.
    std::vector<std::string> reversed(byName.rbegin(), byName.rend());
    EXPECT_EQ(columnShown(model, 0), reversed);
}

// The grid's context menu copies a row as Copy to Clipboard writes it, or its path, and opens the folder
// of its path; the header row and rows beyond the grid do nothing.
TEST_F(MainWindowModelTest, TheRowCommandsCopyTheRowOrItsPathAndOpenItsFolder) {
    start(Language::German);
    EXPECT_EQ(GridMenuItems(Language::German)[2].caption, std::string("&Ordner öffnen"));
    check("C:\\APPS\\EDIT.EXE");
    const std::string whole = model.clipboardText();
    // Start of the line after the header, which is row 1 of the grid.
    const std::size_t second = whole.find("\r\n") + 2;
    model.rowCommand(RowCommand::CopyRow, 1);
    // The copied row includes its line end. If the header ends at 60, the row starts at 62; with
    // its line end at 110 the length is 110 + 2 - 62 = 50, that is 48 characters and the two of
    // the line end.
    EXPECT_EQ(view.clipboard, whole.substr(second, whole.find("\r\n", second) + 2 - second));
    model.rowCommand(RowCommand::CopyPath, 1);
    EXPECT_EQ(view.clipboard, gridCell(ColumnIndex(ResultColumn::Path), 1));
    view.calls.clear();
    model.rowCommand(RowCommand::OpenFolder, 1);
    const std::string path = gridCell(ColumnIndex(ResultColumn::Path), 1);
    // The folder is the path up to its last backslash, without it: C:\APPS\EDIT.EXE gives C:\APPS.
    EXPECT_EQ(view.calls, std::vector<std::string>{"open " + path.substr(0, path.rfind('\\'))});
    view.clipboard.clear();
    view.calls.clear();
    // Row 0 is the header and rowCount() is one past the last row, so these are the nearest rows
    // outside the data at either end.
    model.rowCommand(RowCommand::CopyRow, 0);
    model.rowCommand(RowCommand::OpenFolder, model.grid().rowCount());
    EXPECT_EQ(view.clipboard, "");
    EXPECT_TRUE(view.calls.empty());
}

// A dropped file goes into the path field while the path may be changed, not while a check reads it.
TEST_F(MainWindowModelTest, ADroppedFileGoesIntoThePathFieldUnlessTheCheckIsReadingIt) {
    start(Language::English);
    EXPECT_TRUE(model.fileDropped("/usr/bin/xclock"));
    EXPECT_EQ(view.path, "/usr/bin/xclock");
    // Starts as true, so the test also fails if the hook in the first round does not run.
    bool takenDuring = true;
    atRound(1, [&] { takenDuring = model.fileDropped("/usr/bin/xterm"); });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_FALSE(takenDuring);
    // The refused drop left the field as the check found it.
    EXPECT_EQ(view.path, "C:\\APPS\\EDIT.EXE");
    // An empty name is refused even though no check is running.
    EXPECT_FALSE(model.fileDropped(""));
}

// The programs checked last, newest first and each once, are what the path field completes from; a path
// that names no program is not one of them. They are kept in [Recent] and come back at start-up.
TEST_F(MainWindowModelTest, TheProgramsCheckedLastAreKeptNewestFirstForThePathFieldsCompletion) {
    std::vector<std::vector<std::string>> told;
    start("[Init]\nLanguage=2\n[Recent]\nProgram1=C:\\OLD.EXE\nProgram2=C:\\OLDER.EXE\n");
    EXPECT_EQ(model.recentPrograms(), (std::vector<std::string>{"C:\\OLD.EXE", "C:\\OLDER.EXE"}));
    check("C:\\APPS\\EDIT.EXE");
    check("C:\\NOPE.EXE");
    // EDIT goes to the front and pushes the two old entries down. C:\NOPE.EXE names no program and
    // leaves the list alone.
    EXPECT_EQ(model.recentPrograms(),
              (std::vector<std::string>{"C:\\APPS\\EDIT.EXE", "C:\\OLD.EXE", "C:\\OLDER.EXE"}));
    EXPECT_EQ(view.recent, model.recentPrograms());
    services.world().modules.resize(3);
    services.world().tasks.resize(1);
    check("C:\\OLDER.EXE"); // missing in this world: it stays where it was
    ASSERT_TRUE(model.closeRequested());
    // Closing writes the list with the keys numbered from 1 again: the old Program1 is now
    // Program2.
    EXPECT_NE(settingsFile().find("[Recent]\nProgram1=C:\\APPS\\EDIT.EXE\nProgram2=C:\\OLD.EXE\n"
                                  "Program3=C:\\OLDER.EXE\n"),
              std::string::npos)
        << settingsFile();
}

TEST_F(MainWindowModelTest, ClosingWritesWhatTheWindowHoldsAndIsRefusedWhileACheckOffersCancel) {
    start(Language::German);
    model.command(Command::Language);
    // Stands for the user moving and resizing the window. The model takes the frame and the widths
    // from the view when it closes, so a negative left edge is stored as it is.
    view.placed.frame = {-8, 30, 700, 500};
    view.placed.columnWidths[7] = 99;

    bool closedDuring = true;
    // Exit is tried while Cancel is on offer. The flag is read at once, because the check goes on
    // and the window could be closed later for another reason.
    atRound(1, [&] {
        model.command(Command::Exit);
        closedDuring = view.closed;
    });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_FALSE(closedDuring);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].caption, "Program is still running!");
    EXPECT_EQ(view.messages[0].text, "Please press Cancel button before you close programm");
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Information);
    // The language has been switched to English by now, but the file still holds the line that
    // `start` wrote.
    EXPECT_EQ(settingsFile(), "[Init]\nLanguage=1\n") << "nothing is written while the window stays";

    model.command(Command::ExtendedSearch);
    model.command(Command::Exit);
    EXPECT_TRUE(view.closed);
    // The file brings all changes together: the switched language, the checked path, the extended
    // search turned on just before, the moved frame and the last column's 99 as Checksum.
    // EndProgram is missing because that switch was not used.
    EXPECT_EQ(settingsFile(), "[Init]\nLanguage=2\nProgramm=C:\\APPS\\EDIT.EXE\nWaitForAnswer=1\n\n"
                              "[Window]\nHeight=500\nWidth=700\nTop=30\nLeft=-8\n\n"
                              "[Table]\nName=78\nProductname=120\nFilename=87\nFileversion=81\nFilesize=64\n"
                              "Filedate=60\nFiletime=48\nChecksum=99\n\n"
                              "[Recent]\nProgram1=C:\\APPS\\EDIT.EXE\n");
}

TEST_F(MainWindowModelTest, AWindowAskedToCloseWhileACancelledCheckUnwindsClosesOnceTheCheckHasReturned) {
    const struct {
        const char* name;
        std::function<void()> ask;
    } cases[] = {
        {"exit after a cancel click",
         [this] {
             // The first command cancels the check, so Exit is no longer refused. The check is
             // still on the call stack, though, and the window has to wait for it.
             model.command(Command::Start);
             model.command(Command::Exit);
         }},
        {"a request to end from outside", [this] { model.endRequested(); }},
    };
    start(Language::English);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.calls.clear();
        view.closed = false;
        std::vector<std::string> callsDuring;
        atRound(1, [&] {
            c.ask();
            // Keeps the calls made up to this point, to tell a close asked for inside the round
            // from one asked for after the check.
            callsDuring = view.calls;
        });
        check("C:\\APPS\\EDIT.EXE");
        EXPECT_FALSE(view.closed);
        EXPECT_TRUE(view.messages.empty());
        // The request to close must not go out during the round; it has to be the last call, once
        // the check has returned.
        EXPECT_EQ(std::count(callsDuring.begin(), callsDuring.end(), "close soon"), 0);
        EXPECT_EQ(view.calls.back(), "close soon");
        // Both ways of asking also cancel the check before its program is started.
        EXPECT_TRUE(services.launches().empty());
    }
    view.calls.clear();
    model.endRequested(); // no check: the window closes at once
    EXPECT_EQ(view.calls, std::vector<std::string>{"close soon"});
}

TEST_F(MainWindowModelTest, ARunTimeErrorReturnsTheWindowToIdleBeforeTheStandardErrorMessageShowsIt) {
    start(Language::English);
    check("D:\\GAME.EXE");
    ASSERT_EQ(view.messages.size(), 1u);
    // The state stored with the message is the proof of the order: the caption, the menu and the
    // cursor were already back to idle when the error appeared.
    const FakeWindowView::Message& error = view.messages[0];
    EXPECT_EQ(error.text, "Ungültiges Laufwerk.");
    EXPECT_EQ(error.caption, "Tambrix V2.3");
    EXPECT_EQ(error.icon, MessageIcon::Stop);
    EXPECT_EQ(error.shown[Control::StartButton].caption, "Check &Version");
    EXPECT_TRUE(error.shown[Control::FileMenu].enabled);
    EXPECT_TRUE(error.shown[Control::SearchFileButton].enabled);
    EXPECT_FALSE(error.shown.busy);
    EXPECT_FALSE(enabled(Control::PrintButton)) << "Print and Copy keep their state";
    EXPECT_FALSE(model.checkRunning());
}

TEST_F(MainWindowModelTest, AnyExceptionStopsAtTheHandlerEdgeAsTheStandardErrorMessage) {
    start(Language::English);
    // The exception is thrown inside printReport and has to end in the command that called it, or
    // this test would fail with it.
    view.onPrint = [] { throw std::runtime_error("the printer is gone"); };
    model.command(Command::Print);
    ASSERT_EQ(view.messages.size(), 1u);
    // The exception's own text gets a full stop at its end, as the built-in error texts have.
    EXPECT_EQ(view.messages[0].text, "the printer is gone.");
    EXPECT_EQ(view.messages[0].caption, "Tambrix V2.3");
    EXPECT_TRUE(view.shown.busy) << "the hourglass stays until something sets the cursor again";
    model.command(Command::Info); // the About dialog sets the normal cursor
    EXPECT_FALSE(view.shown.busy);
}

TEST_F(MainWindowModelTest, TheHourglassLeavesForARunsMessageAndComesBackAfterIt) {
    start(Language::English);
    // This run leaves EDIT in the simulated lists on purpose, so the next check finds a running
    // copy and shows its message.
    check("C:\\APPS\\EDIT.EXE"); // EDIT keeps running
    bool busyAfterMessage = false;
    // The round is counted from the moment the message is shown, so the hook fires in the first
    // round of the wait that follows it.
    view.onMessage = [&](const FakeWindowView::Message&) {
        atRound(1, [&] {
            busyAfterMessage = view.shown.busy;
            // Works as the Cancel click; without it the check would go on waiting for a program
            // that nobody ends here.
            model.command(Command::Start); // ends the wait
        });
    };
    check("C:\\APPS\\EDIT.EXE");
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].caption, "End running session");
    EXPECT_FALSE(view.messages[0].shown.busy);
    EXPECT_TRUE(busyAfterMessage);
    EXPECT_FALSE(view.shown.busy);
}

TEST_F(MainWindowModelTest, EachCommandReachesTheViewWithWhatItNeeds) {
    start(Language::German);
    check("C:\\APPS\\EDIT.EXE");
    view.calls.clear();
    view.path = "C:\\APPS\\EDIT.EXE";
    for (const Command command : {Command::Browse, Command::Print, Command::Info, Command::Copy})
        model.command(command);
    // Print runs under the hourglass and About does not, as the missing busy after it shows: the
    // cursor is normal again between the two commands.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"browse C:\\APPS\\EDIT.EXE", "print busy", "about de", "clipboard"}));
    EXPECT_FALSE(view.shown.busy) << "after the print";
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].language, Language::German);
    // The addresses are compared: the report works on the model's own grid and not on a copy.
    EXPECT_EQ(view.reports[0].grid, &model.grid());
    EXPECT_EQ(view.reports[0].programPath, "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(view.reports[0].applicationTitle, "Tambrix V2.3");
    EXPECT_EQ(view.clipboard, ToUtf8(ClipboardText(model.grid()), TextEncoding::Windows1252));
    // A search that may only match at position 0 tests how the text begins, here with the German
    // header.
    EXPECT_EQ(view.clipboard.rfind("Name\tProduktname\tFilename\tFileversion\tFilegrösse\t", 0), 0u);
}

TEST_F(MainWindowModelTest, TheBrowseDialogsChoiceReplacesThePathAndItsCancelKeepsIt) {
    start(Language::English);
    view.path = "C:\\APPS\\OLD.EXE";
    model.command(Command::Browse);
    // The fake dialog has no answer yet, which counts as Cancel.
    EXPECT_EQ(view.path, "C:\\APPS\\OLD.EXE");
    view.browseAnswer = "C:\\APPS\\EDIT.EXE";
    model.command(Command::Browse);
    EXPECT_EQ(view.path, "C:\\APPS\\EDIT.EXE");
}

TEST_F(MainWindowModelTest, TheFormsTestBoxNamesTheGridFontsHeight) {
    start(Language::German);
    model.onDoubleClicked();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, "Test-12");
    EXPECT_EQ(view.messages[0].caption, "Test");
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Stop);
}

// Alt and a letter in the window as it stands before, during and after a check.
TEST_F(MainWindowModelTest, AnAltLetterReachesTheFirstEnabledControlWithThatUnderlinedLetter) {
    using Target = std::optional<Control>;
    // Letter and target are paired by position. Idle in English, R finds nothing because Print is
    // still disabled, and A nothing because Cancel is not offered. In Running the caption has
    // changed, so A reaches the start button and V no longer does. Small letters count as well, as
    // o and a show.
    const struct {
        Language language;
        RunState state;
        bool finishedOnce;
        const char* letters;
        std::vector<Target> targets;
    } cases[] = {
        {Language::English,
         RunState::Idle,
         false,
         "FoIPSVRAQ",
         {Control::FileMenu, Control::OptionMenu, Control::InfoButton, Control::PathLabel,
          Control::SearchFileButton, Control::StartButton, std::nullopt, std::nullopt, std::nullopt}},
        {Language::English,
         RunState::Running,
         false,
         "AFSV",
         {Control::StartButton, std::nullopt, std::nullopt, std::nullopt}},
        {Language::English, RunState::Idle, true, "RA", {Control::PrintButton, std::nullopt}},
        {Language::German,
         RunState::Idle,
         true,
         "DUTRO",
         {Control::FileMenu, Control::SearchFileButton, Control::StartButton, Control::PrintButton,
          Control::OptionMenu}},
        {Language::German,
         RunState::Starting,
         false,
         "aDU",
         {Control::StartButton, std::nullopt, Control::SearchFileButton}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(languageName(c.language)) + ", state " +
                     std::to_string(static_cast<int>(c.state)) + (c.finishedOnce ? ", after a check" : ""));
        start(c.language);
        // Sets the state without a check; the second argument decides whether Print is enabled and
        // so whether its letter R has a target.
        model.runStateChanged(c.state, c.finishedOnce);
        const std::string letters = c.letters;
        // The loop below indexes both by the same number, so a row with unequal lengths ends the
        // test here.
        ASSERT_EQ(letters.size(), c.targets.size());
        for (std::size_t i = 0; i < letters.size(); ++i)
            EXPECT_EQ(AccessKeyTarget(view.shown, letters[i]), c.targets[i]) << letters[i];
    }
}

} // namespace
} // namespace tambrix::window
