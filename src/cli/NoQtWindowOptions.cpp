#include "cli/QtWindowOptions.h"

// A build without Qt has a window of its own (Win32) or none, and no Qt to take Qt's options: no word is
// one of them, so each is an unknown argument as any other.
namespace tambrix::cli {

std::optional<QtWindowOption> QtWindowOptionAt(const std::vector<std::string>&, std::size_t) {
    return std::nullopt;
}

bool ChoosesTheDisplay(const std::vector<QtWindowOption>&) {
    return false;
}

} // namespace tambrix::cli
