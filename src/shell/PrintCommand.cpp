#include "shell/PrintCommand.h"

#include "shell/MessageBoxes.h"

namespace tambrix::shell {

// The printed report is not part of this build yet; the command says so instead of doing nothing.
void PrintReport(const PrintRequest& request) {
    ShowMessageText(request.window,
                    request.language == 1 ? "Drucken ist in dieser Version noch nicht enthalten."
                                          : "Printing is not part of this version yet.",
                    request.applicationTitle, MessageIcon::Information);
}

} // namespace tambrix::shell
