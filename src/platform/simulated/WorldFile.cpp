/*
 * Builds a World from JSON text, or fails with a WorldFileError that names the file and, where one
 * is at fault, the field. LoadWorldFile() reads the file and passes its content to ParseWorld(),
 * which parses it while refusing repeated keys and then takes the known fields one after another.
 * Those go through a reader that checks type and range and turns UTF-8 into Windows-1252. A field
 * that is absent or null takes its default, and a key that is not asked for is passed over. The
 * first problem ends the reading, so no partly filled world comes back.
 */
#include "platform/simulated/WorldFile.h"

#include "base/AsciiCase.h"
#include "base/CalendarDate.h"
#include "base/FileContent.h"
#include "base/TextEncoding.h"
#include "platform/kit/ReadableFormats.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace tambrix::platform::simulated {

namespace {

using nlohmann::json;

// Reads the fields of one JSON object, naming each failure by its field path ("modules[2].usage").
class Fields {
public:
    // Keeps references to the object and the file name, so both must outlive it. The type check
    // here lets find() rely on having an object.
    Fields(const json& object, std::string where, const std::string& file)
        : m_object(object), m_where(std::move(where)), m_file(file) {
        if (!m_object.is_object())
            fail(m_where, "expected an object");
    }

    [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
        throw WorldFileError(m_file + ": " + (field.empty() ? "top level" : field) + ": " + problem);
    }
    std::string name(const char* key) const { return m_where.empty() ? key : m_where + "." + key; }
    const json* find(const char* key) const {
        const auto found = m_object.find(key);
        return found == m_object.end() || found->is_null() ? nullptr : &*found;
    }

    std::string text(const char* key, const std::string& fallback = {}) const {
        const json* value = find(key);
        if (!value)
            return fallback;
        return ansi(*value, name(key));
    }
    // Takes the value and its path instead of a key, so that array elements, which have no key,
    // can use it too.
    std::string ansi(const json& value, const std::string& field) const {
        if (!value.is_string())
            fail(field, "expected a string");
        const auto converted = FromUtf8Strict(value.get_ref<const std::string&>(), TextEncoding::Windows1252);
        if (!converted)
            fail(field, "holds a character that Windows-1252 cannot write");
        return *converted;
    }
    // An unsigned number past the signed range wraps when read as int64: 18446744073709551615
    // turns into -1, which a negative `low` would let through. It is therefore also compared
    // unsigned with `high`, which must not be negative.
    std::int64_t integer(const char* key, std::int64_t low, std::int64_t high, std::int64_t fallback) const {
        const json* value = find(key);
        if (!value)
            return fallback;
        // A number is whole by its value, however it is written: 65535.0 and 6.5535e4 are 65535, -0 is 0.
        const bool whole = value->is_number_integer()
                               ? value->get<std::int64_t>() >= low && value->get<std::int64_t>() <= high &&
                                     !(value->is_number_unsigned() &&
                                       value->get<std::uint64_t>() > static_cast<std::uint64_t>(high))
                               : value->is_number_float() &&
                                     std::trunc(value->get<double>()) == value->get<double>() &&
                                     value->get<double>() >= static_cast<double>(low) &&
                                     value->get<double>() <= static_cast<double>(high);
        if (!whole)
            fail(name(key),
                 "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return value->is_number_integer() ? value->get<std::int64_t>()
                                          : static_cast<std::int64_t>(value->get<double>());
    }
    // Keeps an absent field apart from a written 0, which for unloadAfterDispatches means leaving
    // at once. The fallback of 0 is not reached, as find() has already succeeded.
    std::optional<int> optionalInteger(const char* key, int low, int high) const {
        if (!find(key))
            return std::nullopt;
        return static_cast<int>(integer(key, low, high, 0));
    }
    bool flag(const char* key) const {
        const json* value = find(key);
        if (!value)
            return false;
        if (!value->is_boolean())
            fail(name(key), "expected true or false");
        return value->get<bool>();
    }
    // Calls `each(element, fieldPath)` for every element of an array field.
    template <typename Each> void array(const char* key, Each each) const {
        const json* value = find(key);
        if (!value)
            return;
        if (!value->is_array())
            fail(name(key), "expected an array");
        for (std::size_t i = 0; i < value->size(); ++i)
            each((*value)[i], name(key) + "[" + std::to_string(i) + "]");
    }
    const std::string& file() const { return m_file; }

private:
    const json& m_object;
    std::string m_where;
    const std::string& m_file;
};

std::vector<std::uint8_t> hexBytes(const Fields& fields, const char* key) {
    const std::string text = fields.text(key);
    // Checked first, so the loop below can read two characters at a time without running past the
    // end. An absent field is an empty text and gives no bytes.
    if (text.size() % 2 != 0)
        fields.fail(fields.name(key), "expected an even number of hexadecimal digits");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        fields.fail(fields.name(key), "expected hexadecimal digits only");
    };
    // The first digit of a pair is the high one: "1F" gives 1 * 16 + 15 = 31.
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return bytes;
}

WorldModule moduleOf(const json& value, const std::string& where, const std::string& file) {
    const Fields fields(value, where, file);
    WorldModule module;
    // The limits passed to integer() match the 16 bits of the field, so the cast cannot cut the
    // value.
    module.handle = static_cast<std::uint16_t>(fields.integer("handle", 0, 0xFFFF, 0));
    module.name = fields.text("name");
    module.usage = static_cast<std::uint16_t>(fields.integer("usage", 0, 0xFFFF, 0));
    module.path = fields.text("path");
    // startProgram() adds the rounds passed so far to this count; the limit of 1073741824 leaves
    // room for 1073741823 rounds before the sum would pass the largest 32-bit int.
    module.unloadAfterDispatches = fields.optionalInteger("unloadAfterDispatches", 0, 1 << 30);
    return module;
}

WorldTask taskOf(const json& value, const std::string& where, const std::string& file) {
    const Fields fields(value, where, file);
    return {static_cast<std::uint16_t>(fields.integer("module", 0, 0xFFFF, 0)), fields.text("name")};
}

WorldFile fileOf(const json& value, const std::string& where, const std::string& file) {
    const Fields fields(value, where, file);
    WorldFile entry;
    entry.path = fields.text("path");
    entry.size = static_cast<std::uint32_t>(fields.integer("size", 0, 0xFFFFFFFFLL, 0));
    entry.stamp = static_cast<std::uint32_t>(fields.integer("stamp", 0, 0xFFFFFFFFLL, kFirstDosStamp));
    entry.hidden = fields.flag("hidden");
    entry.system = fields.flag("system");
    entry.unreadable = fields.flag("unreadable");
    entry.version = hexBytes(fields, "version");
    return entry;
}

WorldProgram programOf(const json& value, const std::string& where, const std::string& file) {
    const Fields fields(value, where, file);
    WorldProgram program;
    program.path = fields.text("path");
    // A program without "onStart" still enters the table; starting it then loads no modules and
    // adds no tasks.
    if (const json* onStart = fields.find("onStart")) {
        const Fields start(*onStart, fields.name("onStart"), file);
        start.array("load", [&](const json& item, const std::string& at) {
            program.load.push_back(moduleOf(item, at, file));
        });
        start.array("use", [&](const json& item, const std::string& at) {
            const Fields use(item, at, file);
            program.use.push_back({static_cast<std::uint16_t>(use.integer("handle", 0, 0xFFFF, 0)),
                                   static_cast<std::uint16_t>(use.integer("count", 0, 0xFFFF, 1))});
        });
        start.array("tasks", [&](const json& item, const std::string& at) {
            program.tasks.push_back(taskOf(item, at, file));
        });
    }
    return program;
}

// A date written YYYY-MM-DD that the calendar has.
bool isDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Digits are checked one by one because std::stoi() would also take a sign or leading spaces,
    // as in "1992-+4-06".
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return IsValidDate(
        {std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))});
}

// A parser callback that refuses an object holding a key twice (the library would keep the last one
// silently), naming the key by its field path ("modules[2].usage").
class DuplicateKeys {
public:
    explicit DuplicateKeys(const std::string& file) : m_file(file) {}

    // Returns true throughout, which tells the parser to keep the value; a repeated key is
    // reported by throwing instead.
    bool operator()(int, json::parse_event_t event, const json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            // childPath() is worked out before the new container is added, so it names the
            // container by its place in its parent.
            m_open.push_back({event == json::parse_event_t::object_start, childPath(), {}, {}, 0});
            break;
        case json::parse_event_t::key: {
            Container& object = m_open.back();
            // Stored before the test, so that childPath() names the repeated key in the message.
            object.key = parsed.get<std::string>();
            if (!object.keys.insert(object.key).second)
                throw WorldFileError(m_file + ": " + childPath() + ": given twice; each key may appear once");
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            // The container must go first: elementDone() then counts it as one finished element of
            // the array around it.
            m_open.pop_back();
            elementDone();
            break;
        case json::parse_event_t::value:
            elementDone();
            break;
        }
        return true;
    }

private:
    struct Container {
        bool object;
        std::string path;
        std::set<std::string> keys; // an object's keys so far
        std::string key;            // an object's latest key
        std::size_t elements;       // an array's elements so far
    };
    // The field path of the value that comes next in the innermost open container.
    std::string childPath() const {
        // With two finished elements in "modules", the open array gives "modules[2]"; once the key
        // "usage" is read in that object, the path is "modules[2].usage".
        if (m_open.empty())
            return {};
        const Container& parent = m_open.back();
        if (parent.object)
            return parent.path.empty() ? parent.key : parent.path + "." + parent.key;
        return parent.path + "[" + std::to_string(parent.elements) + "]";
    }
    void elementDone() {
        if (!m_open.empty() && !m_open.back().object)
            ++m_open.back().elements;
    }

    const std::string& m_file;
    std::vector<Container> m_open;
};

} // namespace

World ParseWorld(const std::string& text, const std::string& name) {
    json document;
    try {
        DuplicateKeys duplicates(name);
        // std::ref() gives the parser this object itself, as a plain argument would be copied into
        // its callback.
        document = json::parse(text, std::ref(duplicates));
    } catch (const json::parse_error& error) {
        throw WorldFileError(name + ": not valid JSON: " + error.what());
    } catch (const json::out_of_range& error) {
        // A number beyond a double's range ("1e309") is well-formed JSON that the library cannot hold.
        throw WorldFileError(name + ": holds a number too large to read: " + error.what());
    } catch (const json::exception& error) {
        // The two types caught above derive from json::exception, so this handler must stay last.
        throw WorldFileError(name + ": not valid JSON: " + error.what());
    }
    const Fields fields(document, "", name);
    World world;
    if (const json* intl = fields.find("intl")) {
        if (!intl->is_object())
            fields.fail("intl", "expected an object");
        // Keys are taken as they stand, while values are converted to Windows-1252; the formats
        // are tested afterwards on the converted texts.
        for (const auto& [key, value] : intl->items())
            world.intl[key] = fields.ansi(value, "intl." + key);
        if (const auto unreadable = kit::FindUnreadableFormat(world.intl))
            fields.fail("intl." + unreadable->key, unreadable->problem);
    }
    world.currentDirectory = fields.text("currentDirectory", "C:\\");
    // SimulatedServices reads the drive from the first character and resolves other paths against
    // this one, so a relative path cannot serve here.
    if (world.currentDirectory.size() < 3 ||
        !std::isalpha(static_cast<unsigned char>(world.currentDirectory[0])) ||
        world.currentDirectory[1] != ':' || world.currentDirectory[2] != '\\')
        fields.fail("currentDirectory", "expected an absolute path with a drive, such as C:\\WINDOWS");
    fields.array("drives", [&](const json& item, const std::string& at) {
        const std::string letter = fields.ansi(item, at);
        // The cast matters because std::isalpha() is undefined for negative values, which bytes
        // above 127 can have as plain char.
        if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
            fields.fail(at, "expected a drive letter");
        // Stored in upper case, since drive letters are compared with this list character by
        // character.
        world.drives.push_back(UpperAscii(letter)[0]);
    });
    fields.array("directories", [&](const json& item, const std::string& at) {
        world.directories.push_back(fields.ansi(item, at));
    });
    fields.array("modules", [&](const json& item, const std::string& at) {
        world.modules.push_back(moduleOf(item, at, name));
    });
    fields.array("tasks", [&](const json& item, const std::string& at) {
        world.tasks.push_back(taskOf(item, at, name));
    });
    // The order of the text is kept, which counts: of files with equal paths the first is the one
    // found.
    fields.array("files", [&](const json& item, const std::string& at) {
        world.files.push_back(fileOf(item, at, name));
    });
    fields.array("programs", [&](const json& item, const std::string& at) {
        world.programs.push_back(programOf(item, at, name));
    });
    // Left unset when absent, so that SimulatedServices::today() takes the real date; a text that
    // is given must pass isDate(), as its parts are later cut at fixed positions.
    if (fields.find("today")) {
        world.today = fields.text("today");
        if (!isDate(*world.today))
            fields.fail("today", "expected a date of the calendar written YYYY-MM-DD");
    }
    return world;
}

World LoadWorldFile(const std::string& path) {
    // The path also serves as the name in the messages of ParseWorld().
    const FileContent content = ReadRegularFile(path);
    if (!content)
        throw WorldFileError(path + ": cannot be read: " + FileContentProblem(content.error()));
    return ParseWorld(*content, path);
}

} // namespace tambrix::platform::simulated
