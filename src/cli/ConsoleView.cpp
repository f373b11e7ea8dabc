#include "cli/ConsoleView.h"

#include "base/TextEncoding.h"
#include "base/Texts.h"
#include "platform/InterruptSignal.h"

#include <iostream>
#include <string>

namespace tambrix::cli {

using platform::InterruptArrived;
using platform::InterruptScope;
using platform::WaitForInputOrInterrupt;

ConsoleView::ConsoleView(std::string programPath, std::vector<std::string> programArguments,
                         bool extendedSearch, Language language, std::ostream& err, std::istream& in)
    : m_programPath(std::move(programPath)), m_programArguments(std::move(programArguments)),
      m_extendedSearch(extendedSearch), m_language(language), m_err(err), m_in(in) {}

void ConsoleView::showMessage(const std::string& text, const std::string&, MessageIcon) {
    // A message is one line that quotes names (the program's path): a control character in one would act
    // on the terminal or begin a line of its own, so each is shown escaped.
    m_err << TerminalText(text) << '\n' << std::flush;
}

bool ConsoleView::askExtendedSearch(const std::string& caption, const std::string& text) {
    m_err << caption << "\n"
          << text << "\n"
          << TextsFor(m_language).extendedSearchConsoleAnswers << '\n'
          << std::flush;
    std::string line;
    // The wait comes first, so getline is not entered once an interrupt is noted. Any line counts
    // as consent, even an empty one.
    const bool answered = !waitForInputOrInterrupt() && static_cast<bool>(std::getline(m_in, line));
    // An interrupt while waiting ends the read: that is the Cancel answer (it would otherwise wait for a
    // second interrupt, which ends the process).
    if (InterruptArrived()) {
        m_interrupted = true;
        return false;
    }
    if (!answered) {
        m_inputEnded = true;
        m_err << "tambrix: end of input at the extended-search prompt: the check is cancelled\n"
              << std::flush;
    }
    return answered;
}

bool ConsoleView::waitForInputOrInterrupt() {
    if (&m_in != &std::cin)
        return InterruptArrived();
    return WaitForInputOrInterrupt();
}

void ConsoleView::dispatchPending() {
    // Without a callback the interrupt stays pending for a later dispatch. The flag is set before
    // the call, so a dispatch from inside it cannot click twice.
    if (InterruptArrived() && !m_interrupted && m_onCancel) {
        m_interrupted = true;
        m_onCancel();
    }
}

} // namespace tambrix::cli
