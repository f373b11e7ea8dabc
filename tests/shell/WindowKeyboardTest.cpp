#include "shell/WindowFixture.h"

#include "support/TestWorld.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

namespace tambrix::testing {
namespace {

// The window as a keyboard user works it: active, with the focus where a key goes.
class WindowKeyboardTest : public WindowFixture {
protected:
    WindowKeyboardTest() : WindowFixture(smallWorld()) {}
    void SetUp() override {
        start();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    static std::string focused() {
        const QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName().toStdString() : std::string("(none)");
    }
    // Presses the key where the focus is, as the keyboard would.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* widget = QApplication::focusWidget();
        ASSERT_NE(widget, nullptr);
        QTest::keyClick(widget, key, modifiers);
    }
    std::vector<std::string> cycle(Qt::Key key, Qt::KeyboardModifiers modifiers, int presses) {
        std::vector<std::string> seen{focused()};
        for (int i = 0; i < presses; ++i) {
            press(key, modifiers);
            seen.push_back(focused());
        }
        return seen;
    }
    QMenu* openMenu() const {
        QWidget* popup = QApplication::activePopupWidget();
        return popup ? qobject_cast<QMenu*>(popup) : nullptr;
    }
};

TEST_F(WindowKeyboardTest, TabAndShiftTabCycleThroughTheControlsGridIncludedInBothDirections) {
    child<QTableView>("Tabelle")->setFocus();
    // Print is disabled until the first check, and is passed over.
    EXPECT_EQ(cycle(Qt::Key_Tab, Qt::NoModifier, 6),
              (std::vector<std::string>{"Tabelle", "Text1", "SearchFileButton", "StartButton", "InfoButton",
                                        "Tabelle", "Text1"}));
    check("C:\\APPS\\EDIT.EXE");
    child<QTableView>("Tabelle")->setFocus();
    EXPECT_EQ(cycle(Qt::Key_Tab, Qt::ShiftModifier, 7),
              (std::vector<std::string>{"Tabelle", "InfoButton", "PrintButton", "StartButton",
                                        "SearchFileButton", "Text1", "Tabelle", "InfoButton"}));
    EXPECT_EQ(cycle(Qt::Key_Backtab, Qt::NoModifier, 2),
              (std::vector<std::string>{"InfoButton", "PrintButton", "StartButton"}));
}

TEST_F(WindowKeyboardTest, AnAltCombinationThatIsNoEnabledAcceleratorTypesNothingIntoThePathField) {
    auto* field = child<QLineEdit>("Text1");
    const QString path = QStringLiteral("C:\\WINDOWS\\WRITE.EXE");
    field->setText(path);
    field->setFocus();
    // Before a check: Print (Alt+R) is disabled; after it Cancel (Alt+A) is no caption any more; Q and Z
    // are no accelerator at all.
    press(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(field->text(), path);
    check("C:\\APPS\\EDIT.EXE");
    field->setText(path);
    field->setFocus();
    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_A})
        press(key, Qt::AltModifier);
    press(Qt::Key_X, Qt::AltModifier | Qt::ControlModifier);
    press(Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), path);
    // Keys without Alt still type, and the enabled accelerators still work.
    press(Qt::Key_X);
    EXPECT_EQ(field->text(), path + "x");
    answerer.seen.clear();
    field->setText("C:\\NOPE.EXE");
    press(Qt::Key_V, Qt::AltModifier); // a button's accelerator clicks it a moment later
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.seen.empty(); }));
    EXPECT_EQ(answerer.seen[0].title.toStdString(), "Wrong Programname");
    window->activateWindow(); // the message box had the focus
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    child<QTableView>("Tabelle")->setFocus();
    press(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(focused(), "Text1");
}

TEST_F(WindowKeyboardTest, AltOAlwaysOpensTheOptionMenuAndInfoStaysOnAltI) {
    int aboutDialogs = 0;
    answerer.onDialog = [&](QDialog& dialog) { aboutDialogs += dialog.objectName() == "VerInfo"; };
    child<QTableView>("Tabelle")->setFocus();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        press(Qt::Key_O, Qt::AltModifier);
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), "Option1");
        menu->close();
        EXPECT_EQ(aboutDialogs, 0);
    }
    // "Alt+O, D" reaches the Option menu's language item.
    press(Qt::Key_O, Qt::AltModifier);
    ASSERT_NE(openMenu(), nullptr);
    QTest::keyClick(openMenu(), Qt::Key_D);
    EXPECT_EQ(caption("StartButton"), "&Tambrix");
    EXPECT_EQ(aboutDialogs, 0);

    press(Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aboutDialogs == 1; }));
    action("Info1")->trigger(); // the menu bar's Info
    EXPECT_EQ(aboutDialogs, 2);
    EXPECT_EQ(action("Info1")->text().toStdString(), "Inf&o");
}

} // namespace
} // namespace tambrix::testing
