#include "platform/linux/proc/ExecutableKind.h"

#include "platform/images/ImageBytes.h"
#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

using images::dword;
using images::kNewHeaderOffsetField;
using images::word;

namespace {

// The DOS header that every MZ file starts with; e_lfanew, the offset of the new-style header, is its last
// field.
constexpr std::size_t DosHeaderSize = 64;
constexpr unsigned char ElfMagic[] = {0x7f, 'E', 'L', 'F'};

// Reads up to `length` bytes at `offset`; returns how many were read (fewer at the end of the file), or -1.
ssize_t readAt(int fd, unsigned char* buffer, std::size_t length, off_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, length - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

ExecutableKind ClassifyExecutable(const std::string& path) {
    // O_NONBLOCK keeps open() from waiting on a FIFO; the regular-file test below then turns it away.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    return ClassifyExecutable(fd.get());
}

ExecutableKind ClassifyExecutable(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return ExecutableKind::Other;

    unsigned char header[DosHeaderSize];
    const ssize_t got = readAt(fd, header, sizeof header, 0);
    if (got >= 4 && std::memcmp(header, ElfMagic, sizeof ElfMagic) == 0)
        return ExecutableKind::Elf;
    if (got < static_cast<ssize_t>(DosHeaderSize) || header[0] != 'M' || header[1] != 'Z')
        return ExecutableKind::Other;

    // e_lfanew is an unsigned 32-bit offset; one beyond the end of the file simply reads nothing.
    const std::uint32_t lfanew = dword(header, kNewHeaderOffsetField);
    unsigned char signature[4];
    const ssize_t signatureLength = readAt(fd, signature, sizeof signature, static_cast<off_t>(lfanew));
    if (signatureLength == 4 && std::memcmp(signature, "PE\0\0", 4) == 0)
        return ExecutableKind::Pe;
    if (signatureLength >= 2 && signature[0] == 'N' && signature[1] == 'E')
        return ExecutableKind::Ne;
    return ExecutableKind::Other;
}

std::string InterpreterOf(const std::string& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    unsigned char head[256];
    const ssize_t got = readAt(fd.get(), head, sizeof head, 0);
    if (got >= 2 && head[0] == '#' && head[1] == '!') {
        // The interpreter runs from after the "#!" and any blanks up to the next blank or line end.
        std::size_t at = 2;
        while (at < static_cast<std::size_t>(got) && (head[at] == ' ' || head[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < static_cast<std::size_t>(got) && head[end] != ' ' && head[end] != '\t' &&
               head[end] != '\n')
            ++end;
        return std::string(reinterpret_cast<const char*>(head) + at, end - at);
    }
    // ELF: the PT_INTERP entry of the program headers, in the layout of the file's class.
    if (got < 52 || std::memcmp(head, ElfMagic, sizeof ElfMagic) != 0 || head[5] != 1)
        return {};
    const std::span<const std::uint8_t> bytes(head, static_cast<std::size_t>(got));
    const bool wide = head[4] == 2;
    if (wide && got < 64)
        return {};
    const std::uint64_t tableOffset =
        wide ? (static_cast<std::uint64_t>(dword(bytes, 0x24)) << 32) | dword(bytes, 0x20)
             : dword(bytes, 0x1c);
    const std::uint16_t entrySize = word(bytes, wide ? 0x36 : 0x2a);
    const std::uint16_t entries = word(bytes, wide ? 0x38 : 0x2c);
    constexpr std::uint32_t ProgramInterpreter = 3; // PT_INTERP
    for (std::uint16_t index = 0; index < entries && entrySize >= (wide ? 56 : 32); ++index) {
        unsigned char entry[56];
        const off_t at = static_cast<off_t>(tableOffset + static_cast<std::uint64_t>(index) * entrySize);
        if (readAt(fd.get(), entry, wide ? 56 : 32, at) != (wide ? 56 : 32))
            return {};
        const std::span<const std::uint8_t> fields(entry, sizeof entry);
        if (dword(fields, 0) != ProgramInterpreter)
            continue;
        const std::uint64_t offset = wide ? dword(fields, 8) : dword(fields, 4);
        const std::uint64_t size = wide ? dword(fields, 32) : dword(fields, 16);
        if (size == 0 || size > 4096)
            return {};
        std::string name(size, '\0');
        if (readAt(fd.get(), reinterpret_cast<unsigned char*>(name.data()), size,
                   static_cast<off_t>(offset)) != static_cast<ssize_t>(size))
            return {};
        return std::string(name.c_str()); // up to its terminating zero
    }
    return {};
}

} // namespace tambrix::platform::linuxos
