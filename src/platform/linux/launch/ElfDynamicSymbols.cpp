/*
 * Finds named dynamic symbols in an ELF file and tells where their code lies in it. The ELF header
 * leads to the segment and section headers, the first SHT_DYNSYM section to the symbols, and its
 * sh_link to their names. One pass over the symbols then fills a slot per requested name. A
 * malformed or unreadable table ends the whole read with nullopt, while a name that is not found
 * only leaves its own slot empty.
 */
#include "platform/linux/launch/ElfDynamicSymbols.h"

#include "platform/linux/resources/ImageFile.h"

#include <cstring>

#include <elf.h>

namespace tambrix::platform::linuxos {

namespace {

// The largest symbol or string table read: glibc's are about 100 KiB.
constexpr std::uint64_t kLargestTable = 16u << 20;
constexpr std::uint64_t kMostHeaders = 4096;

// `count` entries at `offset`, when the file holds them all.
template <typename Entry>
bool readTable(const ImageFile& file, std::uint64_t offset, std::uint64_t count, std::vector<Entry>& out) {
    // Dividing the limit avoids an overflow in count * sizeof(Entry). For 24-byte symbols, at most
    // 699050 entries pass.
    if (count > kLargestTable / sizeof(Entry))
        return false;
    const auto bytes = file.read(offset, count * sizeof(Entry));
    if (!bytes)
        return false;
    out.resize(count);
    std::memcpy(out.data(), bytes->data(), bytes->size());
    return true;
}

} // namespace

std::optional<ElfSymbolOffsets> ReadElfSymbolOffsets(const std::string& path,
                                                     const std::vector<std::string_view>& names) {
    const ImageFile file(path);
    std::vector<Elf64_Ehdr> headers;
    if (!readTable(file, 0, 1, headers))
        return std::nullopt;
    const Elf64_Ehdr& header = headers.front();
    // The entry sizes must match the structs exactly, because readTable copies the headers
    // straight into arrays of them.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_machine != EM_X86_64 ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shnum == 0 || header.e_shnum > kMostHeaders || header.e_phnum > kMostHeaders)
        return std::nullopt;
    std::vector<Elf64_Phdr> segments;
    std::vector<Elf64_Shdr> sections;
    if (!readTable(file, header.e_phoff, header.e_phnum, segments) ||
        !readTable(file, header.e_shoff, header.e_shnum, sections))
        return std::nullopt;

    const Elf64_Shdr* symbols = nullptr;
    for (const Elf64_Shdr& section : sections)
        if (section.sh_type == SHT_DYNSYM) {
            symbols = &section;
            break;
        }
    // sh_link comes from the file, so it is checked before it indexes `sections` below. `symbols`
    // points into that vector, which must not be resized from here on.
    if (!symbols || symbols->sh_link >= sections.size() || symbols->sh_entsize != sizeof(Elf64_Sym))
        return std::nullopt;
    const Elf64_Shdr& stringSection = sections[symbols->sh_link];
    std::vector<Elf64_Sym> table;
    std::vector<char> strings;
    if (!readTable(file, symbols->sh_offset, symbols->sh_size / sizeof(Elf64_Sym), table) ||
        !readTable(file, stringSection.sh_offset, stringSection.sh_size, strings))
        return std::nullopt;

    // A symbol's value is its address in the file's own layout; the loadable segment that holds it says
    // where in the file that address lies.
    const auto fileOffset = [&](std::uint64_t address) -> std::optional<std::uint64_t> {
        // Comparing the difference avoids an overflow in p_vaddr + p_filesz. Using p_filesz rather
        // than p_memsz leaves out the zero-filled tail, which has no bytes in the file. With
        // p_vaddr 0x2000 and p_offset 0x1000, address 0x2340 gives 0x1340.
        for (const Elf64_Phdr& segment : segments)
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
                address - segment.p_vaddr < segment.p_filesz)
                return address - segment.p_vaddr + segment.p_offset;
        return std::nullopt;
    };

    ElfSymbolOffsets found;
    found.offsets.resize(names.size());
    found.values.resize(names.size());
    for (const Elf64_Sym& symbol : table) {
        const unsigned type = ELF64_ST_TYPE(symbol.st_info);
        // Undefined symbols are imports from other files and have no place in this one. The
        // st_name test keeps the pointer below inside the string table.
        if (symbol.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_OBJECT) ||
            symbol.st_name >= strings.size())
            continue;
        const char* name = strings.data() + symbol.st_name;
        // Bounded because the last name may lack its terminating zero.
        const std::size_t length = strnlen(name, strings.size() - symbol.st_name);
        const std::string_view text(name, length);
        // The first definition of a name wins. There is no break, so a name asked for twice gets
        // both its slots filled.
        for (std::size_t index = 0; index < names.size(); ++index)
            if (!found.values[index] && names[index] == text) {
                found.values[index] = symbol.st_value;
                // Data symbols get a value only; ExitWatch uses the distance between two values to
                // locate the loader's state.
                if (type == STT_FUNC)
                    found.offsets[index] = fileOffset(symbol.st_value);
            }
    }
    return found;
}

} // namespace tambrix::platform::linuxos
