// A program that only waits: what the headless-check benchmark starts, so that the program under test
// does not compete with the scans for the processor. It waits as a program waits for its user (in poll), so
// that its start settles at once, and ends by itself after a minute.
#include <poll.h>

int main() {
    ::poll(nullptr, 0, 60000);
    return 0;
}
