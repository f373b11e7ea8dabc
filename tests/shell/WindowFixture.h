/*
 * Drives a real main window on simulated machine services, so that a test presses its controls and
 * reads its grid as a user would. A derived fixture hands the world to the constructor, and
 * start() then builds, starts and shows the window. The helpers look up widgets by object name
 * through that window, so start() has to run before them.
 */
#pragma once

#include "platform/simulated/SimulatedServices.h"
#include "shell/MainWindow.h"
#include "shell/ResultGridModel.h"
#include "support/ModalAnswerer.h"
#include "support/TempDirectory.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tambrix::testing {

// A main window on a simulated machine, with a settings directory of its own and every modal dialog
// answered.
class WindowFixture : public ::testing::Test {
protected:
    explicit WindowFixture(platform::simulated::World world)
        : services(std::move(world), (profile.path() / "profile").string()) {}

    void start() {
        window = std::make_unique<shell::MainWindow>(services);
        window->startUp();
        window->show();
    }
    template <typename Widget> Widget* child(const char* name) const {
        // The name goes into the failure message because every lookup fails on this same line.
        Widget* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    bool fileMenuEnabled() const { return child<QMenu>("Datei1")->menuAction()->isEnabled(); }
    std::string caption(const char* buttonName) const { return button(buttonName)->text().toStdString(); }
    void check(const std::string& path) {
        child<QLineEdit>("Text1")->setText(QString::fromStdString(path));
        button("StartButton")->click();
    }

    // What the grid shows, as the clipboard would hold it: the header row while it is fixed, then the rows.
    std::string shownText() const {
        const shell::ResultGridModel& model = window->gridModel();
        std::string text;
        // Header and rows share this: cell maps a column to its value, and a tab goes before each
        // column but the first, so three cells give "a\tb\tc\r\n".
        const auto line = [&](auto cell) {
            for (int column = 0; column < model.columnCount(); ++column)
                text += (column ? "\t" : "") + cell(column).toString().toStdString();
            text += "\r\n";
        };
        if (model.headerIsFixed())
            line([&](int column) { return model.headerData(column, Qt::Horizontal); });
        for (int row = 0; row < model.rowCount(); ++row)
            line([&](int column) { return model.data(model.index(row, column)); });
        return text;
    }

    // The order counts: services is built from profile's path, and window comes last so that it is
    // destroyed before the services it was given.
    TempDirectory profile;
    platform::simulated::SimulatedServices services;
    ModalAnswerer answerer;
    std::unique_ptr<shell::MainWindow> window;
};

} // namespace tambrix::testing
