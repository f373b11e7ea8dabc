#include "compare/ResultComparison.h"

#include "base/Collation.h"
#include "base/TextEncoding.h"
#include "survey/ModuleRecord.h"

#include <algorithm>
#include <map>

namespace tambrix {

namespace {

// The modules of one name on both sides, by their index in the result.
struct NameGroup {
    std::vector<std::size_t> before;
    std::vector<std::size_t> after;
};

struct CollatedLess {
    bool operator()(const std::string& a, const std::string& b) const { return CollateNames(a, b) < 0; }
};

// Names equal apart from letter case fall into one group, keyed by the first spelling seen.
std::map<std::string, NameGroup, CollatedLess> groupByName(const SavedResult& before,
                                                           const SavedResult& after) {
    std::map<std::string, NameGroup, CollatedLess> groups;
    for (std::size_t i = 0; i < before.modules.size(); ++i)
        groups[before.modules[i][ResultColumn::Name]].before.push_back(i);
    for (std::size_t i = 0; i < after.modules.size(); ++i)
        groups[after.modules[i][ResultColumn::Name]].after.push_back(i);
    return groups;
}

// The module as the other side can see it: whole texts cut to the grid's field lengths when the other side
// holds cut ones.
SavedModule comparable(const SavedModule& module, bool whole, bool otherWhole) {
    SavedModule out = module;
    if (whole && !otherWhole) {
        std::string& productName = out[ResultColumn::ProductName];
        std::string& fileVersion = out[ResultColumn::FileVersion];
        productName = CutText(productName, ModuleRecord::ProductNameLength, TextEncoding::Utf8);
        fileVersion = CutText(fileVersion, ModuleRecord::FileVersionLength, TextEncoding::Utf8);
    }
    return out;
}

std::vector<ColumnChange> changesBetween(const SavedModule& a, const SavedModule& b) {
    std::vector<ColumnChange> changes;
    for (const ResultColumnFacts& column : ResultColumns)
        if (!column.changeWord.empty() && a[column.column] != b[column.column])
            changes.push_back({std::string(column.changeWord), a[column.column], b[column.column]});
    return changes;
}

} // namespace

std::vector<ComparedModule> CompareResults(const SavedResult& before, const SavedResult& after) {
    std::vector<ComparedModule> out;
    for (const auto& [name, group] : groupByName(before, after)) {
        // Pair by path first, then the rest in order.
        std::vector<std::size_t> partner(group.before.size(), SIZE_MAX);
        std::vector<bool> taken(group.after.size(), false);
        for (std::size_t i = 0; i < group.before.size(); ++i)
            for (std::size_t j = 0; j < group.after.size(); ++j)
                if (!taken[j] && before.modules[group.before[i]][ResultColumn::Path] ==
                                     after.modules[group.after[j]][ResultColumn::Path]) {
                    partner[i] = j;
                    taken[j] = true;
                    break;
                }
        std::size_t next = 0;
        for (std::size_t i = 0; i < group.before.size(); ++i) {
            if (partner[i] != SIZE_MAX)
                continue;
            while (next < group.after.size() && taken[next])
                ++next;
            if (next < group.after.size()) {
                partner[i] = next;
                taken[next] = true;
            }
        }

        for (std::size_t i = 0; i < group.before.size(); ++i) {
            const SavedModule& old = before.modules[group.before[i]];
            ComparedModule compared;
            if (partner[i] == SIZE_MAX) {
                compared.kind = ComparedModule::Kind::OnlyInOld;
                compared.name = old[ResultColumn::Name];
                compared.path = old[ResultColumn::Path];
            } else {
                const SavedModule& now = after.modules[group.after[partner[i]]];
                compared.name = now[ResultColumn::Name];
                compared.path = now[ResultColumn::Path];
                compared.changes = changesBetween(comparable(old, before.wholeTexts, after.wholeTexts),
                                                  comparable(now, after.wholeTexts, before.wholeTexts));
                compared.kind =
                    compared.changes.empty() ? ComparedModule::Kind::Same : ComparedModule::Kind::Changed;
            }
            out.push_back(std::move(compared));
        }
        for (std::size_t j = 0; j < group.after.size(); ++j)
            if (!taken[j]) {
                const SavedModule& now = after.modules[group.after[j]];
                out.push_back(
                    {ComparedModule::Kind::OnlyInNew, now[ResultColumn::Name], now[ResultColumn::Path], {}});
            }
    }
    return out;
}

bool ResultsAreSame(const std::vector<ComparedModule>& comparison) {
    return std::all_of(comparison.begin(), comparison.end(),
                       [](const ComparedModule& m) { return m.kind == ComparedModule::Kind::Same; });
}

std::string ComparisonText(const std::vector<ComparedModule>& comparison) {
    // Saved texts are anybody's bytes: a control character in them must not act on the terminal.
    auto shown = [](const std::string& text) {
        return text.empty() ? std::string("(empty)") : TerminalText(text);
    };
    std::string text;
    for (const ComparedModule& module : comparison) {
        switch (module.kind) {
        case ComparedModule::Kind::Same:
            text += "same         ";
            break;
        case ComparedModule::Kind::Changed:
            text += "changed      ";
            break;
        case ComparedModule::Kind::OnlyInOld:
            text += "only in OLD  ";
            break;
        case ComparedModule::Kind::OnlyInNew:
            text += "only in NEW  ";
            break;
        }
        text += TerminalText(module.name) + " (" + TerminalText(module.path) + ")";
        for (std::size_t i = 0; i < module.changes.size(); ++i) {
            const ColumnChange& change = module.changes[i];
            text += (i == 0 ? ": " : ", ") + change.column + ' ' + shown(change.before) + " -> " +
                    shown(change.after);
        }
        text += '\n';
    }
    return text;
}

} // namespace tambrix
