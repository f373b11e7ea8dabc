#include "cli/ConsoleView.h"

#include <istream>
#include <ostream>
#include <string>

namespace tambrix::cli {

namespace {

volatile std::sig_atomic_t g_interruptPending = 0;

extern "C" void onInterrupt(int) {
    g_interruptPending = 1;
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

ConsoleView::InterruptScope::InterruptScope() {
    g_interruptPending = 0;
    std::signal(SIGINT, onInterrupt);
}

ConsoleView::InterruptScope::~InterruptScope() { std::signal(SIGINT, SIG_DFL); }

ConsoleView::ConsoleView(std::string programPath, bool extendedSearch, int language, std::ostream& err,
                         std::istream& in)
    : m_programPath(std::move(programPath)), m_extendedSearch(extendedSearch), m_language(language), m_err(err),
      m_in(in) {}

void ConsoleView::showMessage(const std::string& text, const std::string&, MessageIcon) {
    m_err << text << '\n' << std::flush;
}

bool ConsoleView::askExtendedSearch(const std::string& caption, const std::string& text) {
    m_err << caption << "\n" << text << "\n"
          << (m_language == 1 ? "[Eingabetaste: OK, Dateiende: Abbrechen]" : "[Enter: OK, end of input: Cancel]")
          << '\n'
          << std::flush;
    std::string line;
    return static_cast<bool>(std::getline(m_in, line));
}

void ConsoleView::dispatchPending() {
    if (g_interruptPending && m_onCancel) {
        g_interruptPending = 0;
        m_interrupted = true;
        m_onCancel();
    }
}

} // namespace tambrix::cli
