#pragma once

#include <string>

namespace tambrix {

// What reading a whole file gave: its bytes, or the reason it could not be read.
struct FileContent {
    std::string bytes;
    // The error number (errno) of the failed open or read; 0 when the file was read.
    int error = 0;
};

// Every byte of the file at `path`, unchanged (binary mode). A file that cannot be opened, or whose read
// fails, gives the error number and no bytes; the caller words the message. Linux opens a directory, and
// reading it then gives no bytes and no error: a caller that must refuse directories checks first.
FileContent ReadFileContent(const std::string& path);

} // namespace tambrix
