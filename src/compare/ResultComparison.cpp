#include "compare/ResultComparison.h"

#include "base/Collation.h"
#include "base/TextEncoding.h"
#include "compare/TextShape.h"
#include "compare/UtcMoment.h"
#include "survey/ModuleRecord.h"

#include <algorithm>
#include <map>
#include <set>

namespace tambrix {

namespace {

// The modules of one name on both sides, by their index in the result.
struct NameGroup {
    // Indexes ascend because groupByName walks each result from front to back; the pairing by
    // position relies on that order.
    std::vector<std::size_t> before;
    std::vector<std::size_t> after;
};

// The map treats names for which CollateNames gives 0 as one key, and its order becomes the order
// of the comparison.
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

// One line of the comparison before its changes are known: the module of each side that it stands for.
struct Pairing {
    std::optional<std::size_t> before;
    std::optional<std::size_t> after;
};

// The pairs in the order of the lines: by name; within a name, by path first and then in order.
std::vector<Pairing> pairModules(const SavedResult& before, const SavedResult& after) {
    std::vector<Pairing> pairs;
    for (const auto& [name, group] : groupByName(before, after)) {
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
        for (std::size_t i = 0; i < group.before.size(); ++i)
            pairs.push_back({group.before[i],
                             partner[i] == SIZE_MAX ? std::nullopt : std::optional(group.after[partner[i]])});
        for (std::size_t j = 0; j < group.after.size(); ++j)
            if (!taken[j])
                pairs.push_back({std::nullopt, group.after[j]});
    }
    return pairs;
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

// Whether the two sides write one kind of text (dates or times) in different formats: the shapes of their
// texts have nothing in common, or a matched module shows the same numbers in another order (27.04.2026
// against 04/27/2026). A side without such texts (every file missing) says nothing.
template <typename Text>
bool inOtherFormats(const SavedResult& before, const SavedResult& after, const std::vector<Pairing>& pairs,
                    Text text) {
    auto shapes = [&text](const SavedResult& result) {
        std::set<std::string> found;
        for (const SavedModule& module : result.modules)
            if (const std::string& value = text(module); value != ModuleRecord::MissingText && !value.empty())
                found.insert(TextShape(value));
        return found;
    };
    const std::set<std::string> old = shapes(before), now = shapes(after);
    if (old.empty() || now.empty())
        return false;
    if (std::none_of(old.begin(), old.end(),
                     [&now](const std::string& shape) { return now.contains(shape); }))
        return true;
    return std::any_of(pairs.begin(), pairs.end(), [&](const Pairing& pair) {
        return pair.before && pair.after &&
               NumbersReordered(text(before.modules[*pair.before]), text(after.modules[*pair.after]));
    });
}

// The texts of the columns, as the grid shows them; the date and time texts, and the check value made
// from them, only where `datesAndTimes` says so.
struct TextColumns {
    bool dates = true;
    bool times = true;
    bool localeTextsOnly = false; // only the texts that depend on the locale: date, time and check value
};

// A change of the column, named by its change word, when the two sides' texts differ.
void compareColumn(ResultColumn column, const SavedModule& a, const SavedModule& b,
                   std::vector<ColumnChange>& changes) {
    if (a[column] != b[column])
        changes.push_back({std::string(FactsOf(column).changeWord), a[column], b[column]});
}

void compareTexts(const SavedModule& a, const SavedModule& b, TextColumns columns,
                  std::vector<ColumnChange>& changes) {
    for (const ResultColumnFacts& column : ResultColumns) {
        const bool localeText = column.column == ResultColumn::FileDate ||
                                column.column == ResultColumn::FileTime ||
                                column.column == ResultColumn::Check;
        const bool left = (column.column == ResultColumn::FileDate && !columns.dates) ||
                          (column.column == ResultColumn::FileTime && !columns.times) ||
                          (column.column == ResultColumn::Check && !(columns.dates && columns.times));
        if (!column.changeWord.empty() && !left && (localeText || !columns.localeTextsOnly))
            compareColumn(column.column, a, b, changes);
    }
}

// Two modification times are one when they are one moment, whatever offset each was written with.
bool sameMoment(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b)
        return !a && !b;
    const auto x = UtcMoment(*a), y = UtcMoment(*b);
    return x && y ? *x == *y : *a == *b;
}

// The facts decide; the texts of date, time and check value are listed beside a change of them.
void compareFacts(const SavedModule& a, const SavedModule& b, std::vector<ColumnChange>& changes) {
    const SavedModule::Facts& x = *a.facts;
    const SavedModule::Facts& y = *b.facts;
    compareColumn(ResultColumn::ProductName, a, b, changes);
    compareColumn(ResultColumn::Path, a, b, changes);
    compareColumn(ResultColumn::FileVersion, a, b, changes);
    if (x.productVersion != y.productVersion)
        changes.push_back({"productVersion", x.productVersion, y.productVersion});
    compareColumn(ResultColumn::FileSize, a, b, changes);
    if (!sameMoment(x.modified, y.modified))
        changes.push_back({"modified", x.modified.value_or(""), y.modified.value_or("")});
    if (x.sha256 && y.sha256 && *x.sha256 != *y.sha256)
        changes.push_back({"content", *x.sha256, *y.sha256});
    if (x.differsFromPackage != y.differsFromPackage)
        changes.push_back({"package", x.differsFromPackage ? "modified" : "shipped",
                           y.differsFromPackage ? "modified" : "shipped"});
    // Shown with a real change, never one by themselves: they depend on the locale.
    if (!changes.empty())
        compareTexts(a, b, {true, true, true}, changes);
}

} // namespace

Comparison CompareSavedResults(const SavedResult& before, const SavedResult& after) {
    Comparison comparison;
    const std::vector<Pairing> pairs = pairModules(before, after);
    const bool bothHaveFacts =
        std::all_of(before.modules.begin(), before.modules.end(),
                    [](const SavedModule& m) { return m.facts; }) &&
        std::all_of(after.modules.begin(), after.modules.end(), [](const SavedModule& m) { return m.facts; });
    if (!bothHaveFacts) {
        comparison.datesInOtherFormats =
            inOtherFormats(before, after, pairs, [](const SavedModule& m) -> const std::string& {
                return m[ResultColumn::FileDate];
            });
        comparison.timesInOtherFormats =
            inOtherFormats(before, after, pairs, [](const SavedModule& m) -> const std::string& {
                return m[ResultColumn::FileTime];
            });
    }
    const TextColumns columns{!comparison.datesInOtherFormats, !comparison.timesInOtherFormats};
    for (const Pairing& pair : pairs) {
        ComparedModule compared;
        if (!pair.after) {
            const SavedModule& old = before.modules[*pair.before];
            compared = {
                ComparedModule::Kind::OnlyInOld, old[ResultColumn::Name], old[ResultColumn::Path], {}};
        } else if (!pair.before) {
            const SavedModule& now = after.modules[*pair.after];
            compared = {
                ComparedModule::Kind::OnlyInNew, now[ResultColumn::Name], now[ResultColumn::Path], {}};
        } else {
            const SavedModule& old = before.modules[*pair.before];
            const SavedModule& now = after.modules[*pair.after];
            compared.name = now[ResultColumn::Name];
            compared.path = now[ResultColumn::Path];
            if (bothHaveFacts)
                compareFacts(old, now, compared.changes);
            else
                compareTexts(comparable(old, before.wholeTexts, after.wholeTexts),
                             comparable(now, after.wholeTexts, before.wholeTexts), columns, compared.changes);
            compared.kind =
                compared.changes.empty() ? ComparedModule::Kind::Same : ComparedModule::Kind::Changed;
        }
        comparison.modules.push_back(std::move(compared));
    }
    return comparison;
}

std::vector<ComparedModule> CompareResults(const SavedResult& before, const SavedResult& after) {
    return CompareSavedResults(before, after).modules;
}

// An empty comparison counts as the same, since all_of is true for an empty list.
bool ResultsAreSame(const std::vector<ComparedModule>& comparison) {
    return std::all_of(comparison.begin(), comparison.end(),
                       [](const ComparedModule& m) { return m.kind == ComparedModule::Kind::Same; });
}

std::string ComparisonText(const std::vector<ComparedModule>& comparison, const ComparisonLines& lines) {
    // Saved texts are anybody's bytes: a control character in them must not act on the terminal.
    auto shown = [](const std::string& text) {
        return text.empty() ? std::string("(empty)") : TerminalText(text);
    };
    const std::string prefix = TerminalText(lines.prefix);
    std::string text;
    for (const ComparedModule& module : comparison) {
        if (lines.changesOnly && module.kind == ComparedModule::Kind::Same)
            continue;
        text += prefix;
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

std::string LeftOutText(const Comparison& comparison, const SavedResult& before, const SavedResult& after,
                        const std::string& beforeName, const std::string& afterName) {
    const bool dates = comparison.datesInOtherFormats, times = comparison.timesInOtherFormats;
    if (!dates && !times)
        return {};
    // One text of each side shows the reader the two formats.
    auto sample = [](const SavedResult& result, bool date) {
        for (const SavedModule& module : result.modules) {
            const std::string& text = module[date ? ResultColumn::FileDate : ResultColumn::FileTime];
            if (!text.empty() && text != ModuleRecord::MissingText)
                return text;
        }
        return std::string();
    };
    const char* what = dates && times ? "dates and times" : dates ? "dates" : "times";
    return TerminalText(beforeName) + " and " + TerminalText(afterName) + " write their " + what +
           " in different formats (" + TerminalText(sample(before, dates)) + ", " +
           TerminalText(sample(after, dates)) + "): names, paths, versions and sizes are compared, not " +
           (dates && times ? "dates, times" : what) + " or check values";
}

} // namespace tambrix
