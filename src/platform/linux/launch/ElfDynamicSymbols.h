#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::platform::linuxos {

// Where some dynamic symbols of an x86-64 ELF file lie in the file: for each name asked, the file offset of
// the first byte of the function of that name (nullopt when the file defines no such function, or no code
// in the file holds it). A process that maps the file finds
// the symbol at the start of the executable mapping that covers that offset, plus the distance into it.
struct ElfSymbolOffsets {
    std::vector<std::optional<std::uint64_t>> offsets; // in the order of the names asked
    // The symbols' values (addresses in the file's own layout), for functions and data alike: the distance
    // of two of them is their distance in a process. nullopt where the file defines no such function or
    // data.
    std::vector<std::optional<std::uint64_t>> values;
};

// Reads the dynamic symbol table (.dynsym with its string table) of the file at `path`. nullopt when the
// file is no 64-bit little-endian x86-64 ELF file, has no section headers or no dynamic symbols, or cannot
// be read; every size in the file is checked against the file before it is used.
std::optional<ElfSymbolOffsets> ReadElfSymbolOffsets(const std::string& path,
                                                     const std::vector<std::string_view>& names);

} // namespace tambrix::platform::linuxos
