#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The report printers need a Qt application; the tests run it on the offscreen platform unless the caller
// chose one.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
