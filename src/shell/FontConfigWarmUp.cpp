#include "shell/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace tambrix::shell {

// FcInit is safe to call from any thread; a call while another one loads only loads a second time.
FontConfigWarmUp::FontConfigWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() {
    wait();
}

void FontConfigWarmUp::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tambrix::shell
