#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

// Widget tests run on Qt's offscreen platform unless the caller chose one.
int main(int argc, char** argv) {
    // Every window the tests start starts this program's second instance, which must end at once, as
    // Tambrix's own does. A test that looks for it names a file in TAMBRIX_TEST_SECOND_INSTANCE_NOTE,
    // which the instance then creates.
    if (argc > 1 && std::strcmp(argv[1], "SHELL") == 0) {
        if (const char* note = std::getenv("TAMBRIX_TEST_SECOND_INSTANCE_NOTE"); note != nullptr && *note)
            std::ofstream(note) << "SHELL\n";
        return 0;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // What Qt keeps of its own (the file dialog's history in QtProject.conf) goes to a folder of the
    // run's, not to the user's configuration.
    const QTemporaryDir configuration;
    if (!configuration.isValid())
        return 1;
    ::setenv("XDG_CONFIG_HOME", configuration.path().toLocal8Bit().constData(), 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
