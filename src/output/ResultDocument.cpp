/*
 * Collects what a survey found into a ResultDocument and turns such a document into JSON text.
 * MakeResultDocument pairs result records with grid rows and asks the survey's services and
 * version reader for the rest. It leaves program, arguments, processes, settledBy and caveats
 * empty, and ResultJson writes no key for those while they stay so. The flags hasPackages and
 * hasDigests tell ResultJson which per-module keys belong in the output.
 */
#include "output/ResultDocument.h"

#include "base/Config.h"
#include "base/DosStamp.h"
#include "base/RunTimeError.h"
#include "base/TextEncoding.h"
#include "base/Texts.h"
#include "output/IsoTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <string_view>

namespace tambrix {

namespace {

// The modification time again from the file's stamp; nullopt when it is missing or no longer readable
// (the survey read it a moment ago, so that means it went away meanwhile).
std::optional<std::string> modifiedOf(platform::SystemServices& services, const std::string& path) {
    if (!services.fileExists(path))
        return std::nullopt;
    // The file can vanish between the check above and this open, so a run-time error counts as a
    // missing time; other exceptions pass through.
    try {
        const FileDateTime when = DecodeDosStamp(services.openForReading(path)->dosStamp());
        return IsoLocalTime(when.date, when.time);
    } catch (const RunTimeError&) {
        return std::nullopt;
    }
}

// The bytes as lowercase hexadecimal, two digits each.
std::string hexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char byte : bytes) {
        // A plain char may be signed, and a negative value would index outside kDigits. Byte 0xE9
        // gives 14 and 9, hence "e9".
        const auto value = static_cast<unsigned char>(byte);
        hex.push_back(kDigits[value >> 4]);
        hex.push_back(kDigits[value & 0xF]);
    }
    return hex;
}

// "argumentBytes": every argument's bytes, only when one of them is no valid UTF-8 (and so shows U+FFFD in
// "arguments"); null otherwise.
nlohmann::ordered_json argumentBytes(const std::vector<std::string>& arguments) {
    // An empty list passes too, and ResultJson leaves the key out on null. The arguments "a" and a
    // lone byte 0xE9 give "61" and "e9": valid ones are included so that positions match.
    if (std::all_of(arguments.begin(), arguments.end(), [](const std::string& a) { return IsValidUtf8(a); }))
        return nullptr;
    nlohmann::ordered_json bytes = nlohmann::ordered_json::array();
    for (const std::string& argument : arguments)
        bytes.push_back(hexBytes(argument));
    return bytes;
}

} // namespace

ResultDocument MakeResultDocument(ModuleSurvey& survey, const ResultGrid& grid, Language language,
                                  const PackageLookup& packages) {
    ResultDocument document;
    document.checkedAt = IsoLocalTime(std::time(nullptr));
    document.language = language;
    // An empty function converts to false; calling it would throw, so the loop tests it before
    // each lookup.
    document.hasPackages = static_cast<bool>(packages);
    platform::SystemServices& services = survey.services();
    document.hasDigests = services.hasFileDigests();
    if (const auto machine = services.machineName()) {
        document.host = machine->host;
        document.system = machine->system;
    }
    document.tambrixVersion = TAMBRIX_VERSION;
    const TextEncoding encoding = survey.services().textEncoding();
    const auto& records = survey.resultList().records();
    // Grid row 0 is the header, so record i belongs to row i + 1 and both must be in the same
    // order. The shorter side ends the loop: 5 records and a rowCount of 4 give modules for rows 1
    // to 3.
    for (std::size_t i = 0; i < records.size() && static_cast<int>(i) + 1 < grid.rowCount(); ++i) {
        const ModuleRecord& record = records[i];
        const int row = static_cast<int>(i) + 1;
        auto utf8 = [encoding](const std::string& text) { return ToUtf8(text, encoding); };
        ModuleDocument module;
        module.handle = record.hModule;
        module.name = utf8(record.Name);
        module.usage = record.Usage;
        VersionReader& versions = survey.versionReader();
        // The reader and the services get the path as the record holds it; only the copy stored in
        // the module is converted.
        module.productName = utf8(versions.ReadVersionValue(record.Path, "ProductName"));
        module.fileVersion = utf8(versions.ReadVersionValue(record.Path, "FileVersion"));
        module.productVersion = utf8(versions.ReadVersionValue(record.Path, "ProductVersion"));
        module.path = utf8(record.Path);
        module.fileSize = record.FileSize;
        module.fileDate = utf8(grid.cell(ResultColumn::FileDate, row));
        module.fileTime = utf8(grid.cell(ResultColumn::FileTime, row));
        module.modified = modifiedOf(survey.services(), record.Path);
        module.check = grid.cell(ResultColumn::Check, row);
        if (packages)
            module.package = packages(record.Path);
        module.replaced = services.isReplacedFile(record.Path);
        // Without digest support sha256 stays nullopt, just as for an unread file;
        // document.hasDigests tells the two apart.
        if (document.hasDigests)
            module.sha256 = services.fileDigest(record.Path);
        module.differsFromPackage = services.differsFromPackage(record.Path);
        document.modules.push_back(std::move(module));
    }
    return document;
}

std::string ResultJson(const ResultDocument& document) {
    using nlohmann::ordered_json;
    // ordered_json keeps keys in the order they are first assigned, so the order of these
    // statements is the order in the output.
    ordered_json root;
    if (document.program)
        root["program"] = *document.program;
    if (!document.arguments.empty())
        root["arguments"] = document.arguments;
    if (auto bytes = argumentBytes(document.arguments); !bytes.is_null())
        root["argumentBytes"] = std::move(bytes);
    if (!document.processes.empty()) {
        ordered_json processes = ordered_json::array();
        for (const ProcessNote& process : document.processes)
            processes.push_back({{"pid", process.pid}, {"executable", process.executable}});
        root["processes"] = processes;
    }
    if (document.settledBy)
        root["settledBy"] = *document.settledBy;
    if (!document.caveats.empty()) {
        ordered_json caveats = ordered_json::array();
        for (const CaveatNote& caveat : document.caveats) {
            ordered_json item{{"kind", caveat.kind}};
            if (caveat.pid > 0)
                item["pid"] = caveat.pid;
            item["text"] = caveat.text;
            caveats.push_back(std::move(item));
        }
        root["caveats"] = caveats;
    }
    root["checkedAt"] = document.checkedAt;
    if (document.host)
        root["host"] = *document.host;
    if (document.system)
        root["os"] = *document.system;
    root["tambrixVersion"] = document.tambrixVersion;
    root["language"] = TextsFor(document.language).code;
    // The columns' keys are those a saved result is read back by.
    const auto key = [](ResultColumn column) { return FactsOf(column).jsonKey; };
    // Made an array explicitly, as a default value is null and a result without modules would be
    // written as null instead of [].
    ordered_json modules = ordered_json::array();
    for (const ModuleDocument& module : document.modules) {
        ordered_json entry;
        entry[key(ResultColumn::Name)] = module.name;
        entry[key(ResultColumn::ProductName)] = module.productName;
        entry[key(ResultColumn::Path)] = module.path;
        entry[key(ResultColumn::FileVersion)] = module.fileVersion;
        entry["productVersion"] = module.productVersion;
        entry[key(ResultColumn::FileSize)] = module.fileSize;
        entry[key(ResultColumn::FileDate)] = module.fileDate;
        entry[key(ResultColumn::FileTime)] = module.fileTime;
        // Both branches are wrapped because the conditional needs one common type. An unknown time
        // keeps its key with null, unlike the flags below, which appear only when true.
        entry["modified"] = module.modified ? ordered_json(*module.modified) : ordered_json(nullptr);
        entry[key(ResultColumn::Check)] = module.check;
        entry["usage"] = module.usage;
        entry["handle"] = module.handle;
        if (module.replaced)
            entry["replaced"] = true;
        if (document.hasDigests)
            entry["sha256"] = module.sha256 ? ordered_json(*module.sha256) : ordered_json(nullptr);
        // With a package database both keys appear on every module, null when no package owns the
        // file; otherwise neither does.
        if (document.hasPackages) {
            entry["package"] = module.package ? ordered_json(module.package->name) : ordered_json(nullptr);
            entry["architecture"] =
                module.package ? ordered_json(module.package->architecture) : ordered_json(nullptr);
        }
        if (module.differsFromPackage)
            entry["differsFromPackage"] = true;
        modules.push_back(std::move(entry));
    }
    root["modules"] = std::move(modules);
    // The false keeps non-ASCII characters as UTF-8 instead of escaping them. The default error
    // handler would throw on invalid UTF-8, which arguments may hold, and the whole result would
    // be lost.
    return root.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

} // namespace tambrix
