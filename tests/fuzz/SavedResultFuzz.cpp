// A saved result read back for --compare, in either form (tab-separated or JSON). The input holds the old
// result, optionally followed by "\n--new--\n" and the new one; without a new one the old is compared with
// itself. A result must be the same as itself, and the comparison's text must hold no control character
// but its line feeds, whatever the saved texts held.
#include "FuzzSupport.h"

#include "compare/ResultComparison.h"

#include <cstdlib>

using namespace tambrix;

namespace {

bool parse(std::string_view text, SavedResult& result) {
    try {
        result = ParseSavedResult(text, "saved.tsv");
        return true;
    } catch (const SavedResultError&) {
        return false; // no saved result: --compare prints the message and exits 2
    }
}

bool showsOnlyPrintableText(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [oldText, newText] = fuzz::splitAt(fuzz::text(data, size), "\n--new--\n");
    SavedResult before, after;
    if (!parse(oldText, before))
        return 0;
    if (newText.empty()) {
        if (!ResultsAreSame(CompareResults(before, before)))
            std::abort();
        after = before;
    } else if (!parse(newText, after)) {
        return 0;
    }
    if (!showsOnlyPrintableText(ComparisonText(CompareResults(before, after))))
        std::abort();
    return 0;
}
