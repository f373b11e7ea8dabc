#pragma once

#include <chrono>
#include <thread>

namespace tambrix::testing {

// Asks `done` every few milliseconds until it holds or `limit` has passed; whether it held. The answer is
// for an assertion, so that a wait that runs out fails the test instead of going on as if it had not.
template <typename Condition> [[nodiscard]] bool WaitFor(Condition done, std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace tambrix::testing
