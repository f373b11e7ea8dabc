/*
 * Writes small byte images into a temporary directory and checks what ClassifyExecutable makes of
 * them, given a path or an open descriptor. The images come from two builders, one for MZ files
 * with a chosen e_lfanew and one for plain text, and the fixture turns them into files. A table of
 * headers covers recognised signatures and truncated or misplaced ones. The remaining tests pass
 * things that hold no readable image, such as a FIFO, a directory or a bad descriptor, and expect
 * Other.
 */
#include "platform/linux/proc/ExecutableKind.h"

#include "support/LittleEndianBytes.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An MZ file whose e_lfanew is `lfanew`, followed (at lfanew, when that lies past the DOS header) by `tail`.
Bytes mz(std::uint32_t lfanew, const std::string& tail) {
    Bytes bytes(64, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    testing::putDword(bytes, 0x3c, lfanew);
    // An offset inside the header or from 4096 up leaves the file at 64 bytes and drops `tail`. So
    // 0xffffffff gives a pointer far past the end without allocating 4 GiB, while 0x80 pads to 128
    // bytes and puts the tail there.
    if (lfanew >= bytes.size() && lfanew < 4096) {
        bytes.resize(lfanew, 0);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
}

// The first byte stands apart because E is a hex digit: in one literal the escape would run on and
// swallow it.
const std::string ElfMagic = std::string(1, '\x7f') + "ELF";

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class ExecutableKindTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Must stay declared before m_dir, whose initialiser reads its path.
    const testing::TempDirectory m_temporary;
    const std::string m_dir = m_temporary.path().string();
};

struct HeaderCase {
    const char* name;
    Bytes bytes;
    ExecutableKind expected;
};

TEST_F(ExecutableKindTest, HeadersAreClassifiedByMagicAndNewHeaderSignature) {
    // The explicit length keeps the two zero bytes; built from the bare literal, the string would
    // end after "PE".
    const std::string pe("PE\0\0", 4);
    const std::vector<HeaderCase> cases = {
        {"elf", text(ElfMagic + "\x02\x01\x01"), ExecutableKind::Elf},
        {"elf magic only", text(ElfMagic), ExecutableKind::Elf},
        {"elf truncated", text(ElfMagic.substr(0, 3)), ExecutableKind::Other},
        {"pe", mz(0x80, pe + "\x4c\x01"), ExecutableKind::Pe},
        {"pe signature at end of file", mz(0x80, pe), ExecutableKind::Pe},
        {"pe signature cut short", mz(0x80, std::string("PE\0", 3)), ExecutableKind::Other},
        {"pe signature wrong", mz(0x80, std::string("PE\0\1", 4)), ExecutableKind::Other},
        {"ne", mz(0x80, "NE\x05\x0a"), ExecutableKind::Ne},
        {"ne signature at end of file", mz(0x80, "NE"), ExecutableKind::Ne},
        {"plain dos program", mz(0x80, "\xb4\x4c\xcd\x21"), ExecutableKind::Other},
        {"e_lfanew past end of file", mz(0x10000, ""), ExecutableKind::Other},
        {"e_lfanew at 4 GiB - 1", mz(0xffffffff, ""), ExecutableKind::Other},
        {"e_lfanew inside dos header", mz(0x20, ""), ExecutableKind::Other},
        {"dos header cut short", Bytes{'M', 'Z', 0, 0}, ExecutableKind::Other},
        {"zm is not mz",
         [&pe] {
             Bytes b = mz(0x80, pe);
             b[0] = 'Z';
             b[1] = 'M';
             return b;
         }(),
         ExecutableKind::Other},
        {"script", text("#!/bin/sh\necho hello\n"), ExecutableKind::Other},
        {"empty", Bytes{}, ExecutableKind::Other},
    };
    int n = 0;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh number for each case keeps one case's bytes out of the next one's file.
        const std::string path = write("file" + std::to_string(n++), c.bytes);
        EXPECT_EQ(ClassifyExecutable(path), c.expected);
    }
}

TEST_F(ExecutableKindTest, MissingDirectoryFifoAndDeviceAreOther) {
    EXPECT_EQ(ClassifyExecutable(m_dir + "/missing"), ExecutableKind::Other);
    EXPECT_EQ(ClassifyExecutable(m_dir), ExecutableKind::Other);
    EXPECT_EQ(ClassifyExecutable(std::string("/dev/zero")), ExecutableKind::Other);
    // Nobody writes into the FIFO: a blocking open would hang the test here.
    const std::string fifo = m_dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ClassifyExecutable(fifo), ExecutableKind::Other);
}

TEST_F(ExecutableKindTest, DescriptorIsReadWithoutMovingItsOffset) {
    const std::string path = write("app.exe", mz(0x80, std::string("PE\0\0", 4)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ClassifyExecutable(fd), ExecutableKind::Pe);
    char first[2] = {};
    // The first read after classifying must still start at offset 0. Had the call advanced the
    // shared offset, "MZ" would not come back here.
    EXPECT_EQ(::read(fd, first, 2), 2);
    EXPECT_EQ(std::string(first, 2), "MZ");
    ::close(fd);
}

TEST_F(ExecutableKindTest, BadAndNonRegularDescriptorsAreOther) {
    EXPECT_EQ(ClassifyExecutable(-1), ExecutableKind::Other);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The pipe holds a complete ELF magic, so the expected Other rests on the kind of descriptor
    // and not on its content. Four bytes fit the pipe's buffer, so this write does not block.
    ASSERT_EQ(::write(pipeFds[1], ElfMagic.data(), ElfMagic.size()), 4);
    EXPECT_EQ(ClassifyExecutable(pipeFds[0]), ExecutableKind::Other);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

} // namespace
} // namespace tambrix::platform::linuxos
