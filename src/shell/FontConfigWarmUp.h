#pragma once

#include <thread>

namespace tambrix::shell {

// Loads the font configuration (the fontconfig library's configuration files and font caches) on a
// thread of its own, from construction until wait(), so that this load, which every window with text
// needs before its first text is measured, runs while the application connects to the display. It loads
// exactly what Qt's font database would load on its first use, and nothing else; Qt then finds it loaded.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Returns once the configuration is loaded (or its load failed, which Qt then meets itself). Call it
    // before the first font is used, so that Qt does not load the configuration a second time meanwhile.
    void wait();

private:
    std::thread m_thread;
};

} // namespace tambrix::shell
