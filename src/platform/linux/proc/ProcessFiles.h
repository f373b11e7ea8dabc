#pragma once

#include "platform/linux/FileIdentity.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace tambrix::platform::linuxos {

// Room for reading a maps file. Its bytes are left uninitialised: a scan writes only what it reads, so the
// pages it never needs (most, for a small process) are never touched.
class ReadBuffer {
public:
    ReadBuffer();
    char* data() { return m_data.get(); }
    const char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    // Doubles the room, keeping the first `used` bytes.
    void grow(std::size_t used);

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size;
};

// The files of one process under the /proc directory `rootFd`, named without building a path each time.
class ProcessFiles {
public:
    ProcessFiles(int rootFd, int pid);

    // Reads the whole maps file into `buffer`: its length, 0 or less when it cannot be read.
    ssize_t readMaps(ReadBuffer& buffer);
    // The identity of the executable; nullopt when it cannot be read.
    std::optional<FileIdentity> exeIdentity();
    // The executable's path as the link shows it; empty when it cannot be read.
    std::string exeLink();

private:
    int m_rootFd;
    char m_name[32];
    char* m_end;
};

} // namespace tambrix::platform::linuxos
