#pragma once

#include <string>

namespace tambrix::platform::linuxos {

// What a program file is, judged by its header alone.
enum class ExecutableKind {
    Elf,  // starts with the ELF magic
    Pe,   // an MZ stub whose e_lfanew points at "PE\0\0": a 32- or 64-bit Windows image
    Ne,   // an MZ stub whose e_lfanew points at "NE": a 16-bit Windows image
    Other // anything else, and every file that cannot be read
};

// The kind of the regular file at `path`. Other when it does not exist, cannot be opened or read, is not a
// regular file (a FIFO or a device is never opened for blocking reads), or has none of the known headers.
ExecutableKind ClassifyExecutable(const std::string& path);

// The same on a descriptor open for reading. Reads with pread(), so the descriptor's file offset does not
// move. Other for a negative descriptor, a descriptor that is not a regular file, or a failed read.
ExecutableKind ClassifyExecutable(int fd);

// The interpreter that running the file needs: the path of a script's "#!" line, or the program
// interpreter (dynamic loader) that a little-endian ELF file names. Empty when it names none or the file
// cannot be read. Used to say which file is missing when an exec reports one.
std::string InterpreterOf(const std::string& path);

} // namespace tambrix::platform::linuxos
