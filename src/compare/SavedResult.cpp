/*
 * Turns a saved result from a file or standard input, or a grid in memory, into a SavedResult with
 * UTF-8 texts. ReadSavedResult loads the bytes and hands them to ParseSavedResult, which picks the
 * JSON or the tab-separated parser by the first character that is not blank. Both parsers give up
 * on the whole input with SavedResultError at the first thing that does not fit, so no partial
 * result gets out. Facts and the wholeTexts mark come from JSON alone; the other two ways fill
 * just the cells.
 */
#include "compare/SavedResult.h"

#include "base/FileContent.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iostream>
#include <limits>

namespace tambrix {

namespace {

constexpr int kColumns = ResultColumnCount;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A row of the right width counts as a header when its fields are all empty, or when they all
// match the header texts of one and the same language.
bool isHeaderRow(const std::vector<std::string>& fields) {
    if (fields.size() != static_cast<std::size_t>(kColumns))
        return false;
    bool empty = true;
    for (const std::string& field : fields)
        empty = empty && field.empty();
    if (empty)
        return true;
    for (const Language language : {Language::German, Language::English}) {
        bool all = true;
        for (int column = 0; column < kColumns; ++column)
            all = all && fields[static_cast<std::size_t>(column)] == ColumnHeaderText(column, language);
        if (all)
            return true;
    }
    return false;
}

// Empty fields are kept, because callers check the count: "a\t\tb" gives three fields, a trailing
// tab adds an empty last one, and an empty line gives one empty field.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    while (true) {
        const auto tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

SavedResult parseTabSeparated(std::string_view text, const std::string& name) {
    SavedResult result;
    std::size_t lineNumber = 0;
    bool header = false;
    std::string_view rest = text;
    // The clipboard text of a simulated machine may have been saved in its Windows-1252 bytes.
    std::string converted;
    // One invalid byte makes the whole text count as Windows-1252. `rest` then views `converted`,
    // which therefore has to live as long as the loop.
    if (!IsValidUtf8(text)) {
        converted = ToUtf8(text, TextEncoding::Windows1252);
        rest = converted;
    }
    while (!rest.empty()) {
        const auto lineFeed = rest.find('\n');
        std::string_view line = rest.substr(0, lineFeed);
        // A last line without a line feed needs its own case: npos + 1 wraps to 0, which would
        // remove nothing and repeat that line forever.
        rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!header) {
            if (!isHeaderRow(splitFields(line)))
                throw SavedResultError(name + ": not a saved result (line 1 is no header row of the result)");
            header = true;
            continue;
        }
        // Skipped lines have already been counted, so the line number in a later error still
        // matches the file.
        if (line.empty())
            continue;
        const std::vector<std::string> fields = splitFields(line);
        if (fields.size() != static_cast<std::size_t>(kColumns))
            throw SavedResultError(name + ":" + std::to_string(lineNumber) + ": a row of " +
                                   std::to_string(fields.size()) + " fields, not " +
                                   std::to_string(kColumns));
        SavedModule module;
        bool empty = true;
        for (std::size_t column = 0; column < module.cells.size(); ++column) {
            module.cells[column] = fields[column];
            empty = empty && fields[column].empty();
        }
        // A row of nothing but tabs has the right number of fields but names no module, so it is
        // dropped.
        if (!empty)
            result.modules.push_back(std::move(module));
    }
    // Reached without a header only when there was no line at all, since a first line either
    // becomes the header or throws.
    if (!header)
        throw SavedResultError(name + ": not a saved result (the file is empty)");
    return result;
}

// The file size of a module: a whole number of bytes that a file can have (an off_t), never a fraction,
// a negative number or one beyond that range.
std::string fileSizeText(const nlohmann::json& value, const std::string& field, const std::string& name) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Unsigned values are checked in their own type, as one above the limit would turn negative if
    // read as signed. So 9223372036854775808 and -1 are refused, and so is 1.0, which the parser
    // holds as a floating-point number.
    const bool whole = value.is_number_unsigned()
                           ? value.get<std::uint64_t>() <= largest
                           : value.is_number_integer() && value.get<std::int64_t>() >= 0;
    if (!whole)
        throw SavedResultError(name + ": not a saved result (" + field +
                               ": expected a whole number from 0 to " + std::to_string(largest) + ")");
    return std::to_string(value.get<std::uint64_t>());
}

// A text that may be null: nullopt for null, the text for a string; anything else is no saved result.
std::optional<std::string> textOrNull(const nlohmann::json& value) {
    if (value.is_null())
        return std::nullopt;
    // A value that is no string throws a JSON exception here, which parseJson reports as
    // SavedResultError.
    return value.get<std::string>();
}

// The facts of a module of a JSON result: there when it has a modification time (a string, or null for a
// missing file), as every JSON result has had; the rest is read where it is there.
std::optional<SavedModule::Facts> factsOf(const nlohmann::json& module) {
    const auto modified = module.find("modified");
    if (modified == module.end())
        return std::nullopt;
    SavedModule::Facts facts;
    facts.modified = textOrNull(*modified);
    if (const auto version = module.find("productVersion"); version != module.end())
        facts.productVersion = version->get<std::string>();
    if (const auto sha256 = module.find("sha256"); sha256 != module.end())
        facts.sha256 = textOrNull(*sha256);
    if (const auto differs = module.find("differsFromPackage"); differs != module.end())
        facts.differsFromPackage = differs->get<bool>();
    return facts;
}

SavedResult parseJson(std::string_view text, const std::string& name) {
    SavedResult result;
    result.wholeTexts = true;
    try {
        const nlohmann::json root = nlohmann::json::parse(text);
        // The host is optional: one that is missing or not a string is passed over, while a
        // missing "modules" ends the parse.
        if (const auto host = root.find("host"); host != root.end() && host->is_string())
            result.host = host->get<std::string>();
        const nlohmann::json& modules = root.at("modules");
        if (!modules.is_array())
            throw SavedResultError(name + ": not a saved result (modules: expected an array)");
        for (std::size_t i = 0; i < modules.size(); ++i) {
            const nlohmann::json& module = modules[i];
            SavedModule saved;
            for (const ResultColumnFacts& column : ResultColumns) {
                // at() throws when the key is missing, so a module must have every column; this
                // also settles that it is an object before factsOf searches it.
                const nlohmann::json& value = module.at(column.jsonKey);
                const std::string field = "modules[" + std::to_string(i) + "]." + std::string(column.jsonKey);
                saved[column.column] = column.column == ResultColumn::FileSize
                                           ? fileSizeText(value, field, name)
                                           : value.get<std::string>();
            }
            saved.facts = factsOf(module);
            result.modules.push_back(std::move(saved));
        }
    } catch (const nlohmann::json::exception& error) {
        throw SavedResultError(name + ": not a saved result (" + error.what() + ")");
    }
    return result;
}

} // namespace

SavedResult ParseSavedResult(std::string_view text, const std::string& name) {
    // Editors on Windows start a UTF-8 text with a byte-order mark.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    // The blanks are only looked past, not removed: the tabs of an empty header row are data that
    // parseTabSeparated has to see. Text that is empty or all blanks goes there too.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '{')
        return parseJson(text, name);
    return parseTabSeparated(text, name);
}

SavedResult ReadSavedResult(const std::string& file) {
    // A file that is really called "-" has to be given with a path, such as "./-".
    const bool standardInput = file == "-";
    const std::string name = standardInput ? std::string("standard input") : file;
    const FileContent content = standardInput ? ReadStreamContent(std::cin) : ReadRegularFile(file);
    if (!content)
        throw SavedResultError(name + ": " + FileContentProblem(content.error()));
    return ParseSavedResult(*content, name);
}

SavedResult ResultOfGrid(const ResultGrid& grid, TextEncoding encoding) {
    SavedResult result;
    // Row 0 is left out, so a grid of one row gives no modules. Unlike in parseTabSeparated, a row
    // of empty cells is kept.
    for (int row = 1; row < grid.rowCount(); ++row) {
        SavedModule module;
        for (int column = 0; column < kColumns; ++column)
            module.cells[static_cast<std::size_t>(column)] = ToUtf8(grid.cell(column, row), encoding);
        result.modules.push_back(std::move(module));
    }
    return result;
}

} // namespace tambrix
