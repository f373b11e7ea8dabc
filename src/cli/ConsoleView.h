#pragma once

#include "check/CheckRunView.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tambrix::cli {

// The check run's view on a terminal: messages go to standard error, the extended-search prompt waits
// for a line on standard input (end of input answers Cancel, and says so), and the first interrupt
// (Ctrl+C, see InterruptScope) arrives as a click on the cancel button at the next message dispatch.
class ConsoleView final : public CheckRunView {
public:
    ConsoleView(std::string programPath, std::vector<std::string> programArguments, bool extendedSearch,
                Language language, std::ostream& err, std::istream& in);

    std::string programPath() override { return m_programPath; }
    std::vector<std::string> programArguments() override { return m_programArguments; }
    bool extendedSearch() override { return m_extendedSearch; }
    Language language() override { return m_language; }
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool askExtendedSearch(const std::string& caption, const std::string& text) override;
    void dispatchPending() override;

    // What a cancel click does: installed by the headless check once the run exists.
    void setOnCancelClick(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    // True once an interrupt has been turned into a cancel click or a Cancel answer.
    bool interrupted() const { return m_interrupted; }
    // True when the extended-search prompt met the end of standard input (the check was cancelled).
    bool inputEnded() const { return m_inputEnded; }

private:
    // Waits until standard input has something to read (when the view reads std::cin); true when an
    // interrupt came first or meanwhile.
    bool waitForInputOrInterrupt();

    std::string m_programPath;
    std::vector<std::string> m_programArguments;
    bool m_extendedSearch;
    Language m_language;
    std::ostream& m_err;
    std::istream& m_in;
    std::function<void()> m_onCancel;
    bool m_interrupted = false;
    bool m_inputEnded = false;
};

} // namespace tambrix::cli
