#include "platform/linux/launch/ElfDynamicSymbols.h"

#include "base/FileContent.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace tambrix::platform::linuxos {
namespace {

// The C library this test runs with: its file and where the loader placed it.
struct LoadedLibrary {
    std::string path;
    const unsigned char* base = nullptr;
};
LoadedLibrary libraryOf(const void* function) {
    Dl_info info{};
    if (dladdr(function, &info) == 0 || !info.dli_fname)
        return {};
    return {info.dli_fname, static_cast<const unsigned char*>(info.dli_fbase)};
}

TEST(ElfDynamicSymbols, FindsTheFunctionsOfTheCLibraryWhereTheLoaderPutThem) {
    // Each function in the file that the loader took it from (a sanitizer's own execve, say, lives in the
    // test program): the file's bytes at the offset found are the code in memory.
    for (const char* name : {"execve", "ptrace", "getpid"}) {
        SCOPED_TRACE(name);
        void* address = dlsym(RTLD_DEFAULT, name);
        ASSERT_TRUE(address);
        const LoadedLibrary library = libraryOf(address);
        ASSERT_FALSE(library.path.empty());
        const auto found = ReadElfSymbolOffsets(library.path, {"no_such_function", name});
        ASSERT_TRUE(found);
        ASSERT_EQ(found->offsets.size(), 2u);
        EXPECT_FALSE(found->offsets[0]);
        ASSERT_TRUE(found->offsets[1]);
        const std::string bytes = ReadFileContent(library.path).value_or(std::string());
        ASSERT_LT(*found->offsets[1] + 16, bytes.size());
        EXPECT_EQ(std::memcmp(bytes.data() + *found->offsets[1], address, 16), 0);
    }
}

TEST(ElfDynamicSymbols, AFileThatIsNoWholeElfImageHasNone) {
    const LoadedLibrary library = libraryOf(dlsym(RTLD_DEFAULT, "execve"));
    const std::string whole = ReadFileContent(library.path).value_or(std::string());
    const testing::TempDirectory directory;
    std::string flipped = whole;
    flipped[4] = 1; // ELFCLASS32
    const struct {
        std::string name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"text", "#!/bin/sh\necho hello\n"},
        {"header only", whole.substr(0, 64)},
        {"cut before the section headers", whole.substr(0, whole.size() / 2)},
        {"another class", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadElfSymbolOffsets(directory.write("file", c.content), {"execve"}));
    }
    EXPECT_FALSE(ReadElfSymbolOffsets((directory.path() / "missing").string(), {"execve"}));
    EXPECT_FALSE(ReadElfSymbolOffsets(directory.path().string(), {"execve"})) << "a folder";
}

} // namespace
} // namespace tambrix::platform::linuxos
