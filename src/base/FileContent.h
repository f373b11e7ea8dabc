#pragma once

#include "base/Expected.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace tambrix {

// Why a bounded read refused a file that exists.
enum class FileRefusal {
    None,
    NotRegularFile, // a FIFO, a device or a socket: reading it could block or never end
    TooLarge,       // more bytes than the limit
};

// Why a whole-file read gave no bytes: the error number (errno) of the failed open or read, or a refusal
// (then `error` is 0).
struct FileProblem {
    int error = 0;
    FileRefusal refusal = FileRefusal::None;
};

// What reading a whole file gave: its bytes, or the reason it could not be read.
using FileContent = Expected<std::string, FileProblem>;

// The failures of a read, as a FileContent takes them.
inline Unexpected<FileProblem> FileError(int error) {
    return {{error, FileRefusal::None}};
}
inline Unexpected<FileProblem> FileRefused(FileRefusal refusal) {
    return {{0, refusal}};
}

// The most bytes that a world file or a saved result may hold: far more than any real one (a world of
// 100,000 modules is about 20 MiB), and little enough that parsing it fits in memory.
inline constexpr std::uint64_t kLargestInputFile = 256ull << 20;

// The two reads by path are defined by this machine's back end (tambrix_machine), with the system's own
// calls: a path is UTF-8, and Windows opens it with wide-character calls.

// Every byte of the file at `path`, unchanged (binary mode). A file that cannot be opened, or whose read
// fails, gives the error number and no bytes; the caller words the message. Linux opens a directory, and
// reading it then gives no bytes and no error: a caller that must refuse directories checks first.
FileContent ReadFileContent(const std::string& path);

// Every byte of the regular file at `path`, at most `limit` of them. Anything that is no regular file is
// refused without being read: a directory with EISDIR, a FIFO, a device or a socket with NotRegularFile.
// The file is opened without blocking (a FIFO without a writer) and without becoming the controlling
// terminal, and is refused as TooLarge when its size, or what is read of it, exceeds `limit`.
FileContent ReadRegularFile(const std::string& path, std::uint64_t limit = kLargestInputFile);

// Every byte of the stream up to its end, at most `limit` of them (TooLarge beyond); a failed read gives
// the error number.
FileContent ReadStreamContent(std::istream& in, std::uint64_t limit = kLargestInputFile);

// The reason a read gave no bytes, worded to follow "FILE: ": the system's text for the error number
// ("No such file or directory", "Is a directory"), "not a regular file", or "larger than 256 MiB, the
// most that is read".
std::string FileContentProblem(const FileProblem& problem, std::uint64_t limit = kLargestInputFile);

} // namespace tambrix
