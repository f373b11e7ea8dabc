// Runs a fuzz target once on each file named on the command line, or on each file inside a directory named
// there: the checked-in seed corpora and the inputs that once made a target fail. Built without libFuzzer,
// so the normal and the sanitizer test builds replay them with every compiler.
#include "base/FileContent.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replay(const std::filesystem::path& file) {
    const std::string bytes = tambrix::ReadFileContent(file).value_or(std::string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named = argv[i];
        if (std::filesystem::is_directory(named)) {
            for (const auto& entry : std::filesystem::directory_iterator(named)) {
                if (entry.is_regular_file()) {
                    replay(entry.path());
                    ++count;
                }
            }
        } else if (std::filesystem::exists(named)) {
            replay(named);
            ++count;
        }
    }
    std::cout << "replayed " << count << " inputs\n";
    return 0;
}
