/*
 * Checks four independent parts of the window that need no window to run: the grid size after a
 * resize, the access key of a caption, the text and title of an error message, and the table of
 * controls with their menus and commands. Each is a lookup or a calculation, tested with rows of
 * input and expected result.
 */
#include "window/AccessKeys.h"
#include "window/FormDesign.h"
#include "window/FormResize.h"
#include "window/StandardError.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tambrix::window {
namespace {

// The outer size decides which rule applies, and the client area gives the result only above the
// limits. At 644 x 160 the grid is 636 - 20 = 616 by 120 - 70 = 50; at 300 x 100 it stays 617 x
// 159, although the client area is only 292 wide.
TEST(FormResize, FixedLimitsOfTheOuterSizeAreNotScaled) {
    const struct {
        int outerWidth, outerHeight, clientWidth, clientHeight;
        GridSize grid;
    } cases[] = {
        {644, 160, 636, 120, {616, 50}},  // just above both limits: client less 20 and less 70
        {643, 159, 900, 900, {617, 159}}, // at the limits: the fixed sizes, whatever the client area
        {300, 100, 292, 60, {617, 159}},  // a small window cuts the grid at its border
        {1200, 800, 1192, 760, {1172, 690}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outerWidth) + " x " + std::to_string(c.outerHeight));
        const GridSize grid = FormResizeGridSize(c.outerWidth, c.outerHeight, c.clientWidth, c.clientHeight);
        EXPECT_EQ(grid.width, c.grid.width) << c.outerWidth;
        EXPECT_EQ(grid.height, c.grid.height) << c.outerHeight;
    }
}

TEST(MnemonicOf, TheLetterAfterTheFirstSingleAmpersand) {
    // A doubled ampersand stands for a literal one and is passed over as a pair, so in a&&&b the
    // third marks the b. The letter comes back in upper case, and an ampersand at the end marks
    // nothing.
    const struct {
        const char* caption;
        std::optional<char> letter;
    } cases[] = {
        {"&File", 'F'},         {"Inf&o", 'O'},
        {"P&rint", 'R'},        {"In &Zwischenablage kopieren", 'Z'},
        {"a&&b", std::nullopt}, {"a&&&b", 'B'},
        {"x&", std::nullopt},   {"In Zwischenablage kopieren", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MnemonicOf(c.caption), c.letter) << c.caption;
}

TEST(StandardErrorFor, TheTextWithAFullStopUnderTheTitleCutTo63Utf16Units) {
    // The limit counts UTF-16 units, not the bytes of these UTF-8 strings. Sixty letters and four
    // umlauts or ß make 64 units, so the ß is dropped, though each of the four takes two bytes.
    const struct {
        std::string title;
        std::string caption;
    } cases[] = {
        {"Tambrix V2.3", "Tambrix V2.3"},
        {std::string(60, 'a') + "äöüß", std::string(60, 'a') + "äöü"},
        {std::string(63, 'a') + "b", std::string(63, 'a')},
        // A character beyond the Basic Multilingual Plane takes two units: one left is not enough.
        {std::string(62, 'a') + "\xF0\x9F\x98\x80" + "b", std::string(62, 'a')},
        {std::string(61, 'a') + "\xF0\x9F\x98\x80" + "b", std::string(61, 'a') + "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const StandardError error = StandardErrorFor(c.title, "Bereichsüberschreitung");
        EXPECT_EQ(error.caption, c.caption) << c.title;
        EXPECT_EQ(error.text, "Bereichsüberschreitung.");
    }
}

// The Windows window builds its controls and menus from this table as the Qt window does.
TEST(FormDesign, MenusHoldTheirItemsInOrderAndEachCommandHasItsControls) {
    EXPECT_EQ(MenuEntries(Control::FileMenu),
              (std::vector<Control>{Control::BrowseItem, Control::PrintItem, Control::CopyItem,
                                    Control::Separator, Control::CheckItem, Control::ExitItem}));
    EXPECT_EQ(
        MenuEntries(Control::OptionMenu),
        (std::vector<Control>{Control::ExtendedSearchItem, Control::LanguageItem, Control::EndProgramItem}));
    // The info menu has no items because it carries the Info command itself, as the expected list
    // below shows.
    EXPECT_TRUE(MenuEntries(Control::InfoMenu).empty());

    std::set<std::string> names;
    std::map<Command, std::vector<Control>> reachedBy;
    for (std::size_t i = 0; i < FormDesign().size(); ++i) {
        const ControlDesign& design = FormDesign()[i];
        // A control's enum value is its index in the table, so a new control has to be inserted at
        // the same position in both.
        EXPECT_EQ(static_cast<std::size_t>(design.control), i) << design.name;
        EXPECT_TRUE(names.insert(design.name).second) << design.name;
        reachedBy[design.command].push_back(design.control);
    }
    // The controls of a command stand in table order, since the loop above collects them that way.
    const std::map<Command, std::vector<Control>> expected{
        {Command::Start, {Control::StartButton, Control::CheckItem}},
        {Command::Browse, {Control::SearchFileButton, Control::BrowseItem}},
        {Command::Print, {Control::PrintButton, Control::PrintItem}},
        {Command::Info, {Control::InfoButton, Control::InfoMenu}},
        {Command::Copy, {Control::CopyItem}},
        {Command::Exit, {Control::ExitItem}},
        {Command::ExtendedSearch, {Control::ExtendedSearchItem}},
        {Command::Language, {Control::LanguageItem}},
        {Command::EndProgram, {Control::EndProgramItem}},
    };
    // Goes through the expected commands only, so a further command in the table is not reported.
    // A command that no control has gives an empty list here and fails the comparison.
    for (const auto& [command, controls] : expected)
        EXPECT_EQ(reachedBy[command], controls) << static_cast<int>(command);
    EXPECT_TRUE(DesignOf(Control::ExtendedSearchItem).checkable);
    EXPECT_EQ(DesignOf(Control::Grid).place, (Place{8, 48, 617, 345}));
}

} // namespace
} // namespace tambrix::window
