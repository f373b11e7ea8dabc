// The Windows back end's tests. The same program is the program that the tests of a start start: with
// TAMBRIX_TEST_STAY set it runs no test and stays until it is ended (a minute at most).
#include <gtest/gtest.h>

#include <windows.h>

int main(int argc, char** argv) {
    if (::GetEnvironmentVariableW(L"TAMBRIX_TEST_STAY", nullptr, 0) != 0) {
        ::Sleep(60000);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
