// A program that only waits: what the headless-check benchmark starts, so that the program under test
// does not compete with the scans for the processor. It ends by itself after a minute.
#include <unistd.h>

int main() {
    for (int second = 0; second < 60; ++second)
        ::sleep(1);
    return 0;
}
