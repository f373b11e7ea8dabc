#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tambrix::bench {

// The floor of every module walk: opens and reads every /proc/PID/maps once and does nothing with the
// text. Returns the number of maps files read; -1 when /proc cannot be listed.
inline long ReadEveryMaps(std::vector<char>& buffer) {
    DIR* const dir = ::opendir("/proc");
    if (!dir)
        return -1;
    std::size_t bytes = 0;
    long files = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char name[300];
        std::strcpy(std::strcpy(name, entry->d_name) + std::strlen(entry->d_name), "/maps");
        const int fd = ::openat(::dirfd(dir), name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            bytes += static_cast<std::size_t>(n);
        ::close(fd);
        ++files;
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(bytes);
    return files;
}

} // namespace tambrix::bench
