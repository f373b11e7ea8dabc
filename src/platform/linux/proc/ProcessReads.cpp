#include "platform/linux/proc/ProcessReads.h"

#include "platform/linux/proc/ProcessFiles.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#include <sched.h>

namespace tambrix::platform::linuxos {

namespace {

// Reads that may wait to be taken; each slot keeps its buffer from one read to the next.
constexpr std::uint32_t kWindow = 32;
// Below this many processes per reader a helper's start costs more than it saves.
constexpr std::size_t kProcessesPerHelper = 48;
constexpr unsigned kMostHelpers = 3;

// One read, handed from the reader to the taker. `done` is the read's index plus one once it is complete.
struct Slot {
    ReadBuffer buffer;
    ssize_t length = 0;
    std::optional<FileIdentity> exe;
    std::atomic<std::uint32_t> done{0};
};

// The reads of one call: who reads which index, and how far the taker has got.
class Reads {
public:
    Reads(int rootFd, const std::vector<int>& pids) : m_rootFd(rootFd), m_pids(pids), m_slots(kWindow) {}

    // A helper's work: it claims the next index, waits until the window has room for it, and reads it.
    void help() {
        for (;;) {
            const std::uint32_t index = m_next.fetch_add(1, std::memory_order_relaxed);
            if (index >= m_pids.size())
                return;
            for (std::uint32_t taken = m_taken.load(std::memory_order_acquire); index >= taken + kWindow;
                 taken = m_taken.load(std::memory_order_acquire)) {
                if (m_stopped.load(std::memory_order_acquire))
                    return;
                m_taken.wait(taken, std::memory_order_acquire);
            }
            if (m_stopped.load(std::memory_order_acquire))
                return;
            read(index);
        }
    }

    // The taker's work: every read in order, each handed to `take`.
    void takeAll(const std::function<void(const ProcessRead&)>& take) {
        for (std::uint32_t index = 0; index < m_pids.size(); ++index) {
            Slot& slot = m_slots[index % kWindow];
            // Read ahead itself while the read it needs is not claimed yet; the window has room for every
            // index below index + kWindow.
            for (std::uint32_t claim = m_next.load(std::memory_order_relaxed);
                 slot.done.load(std::memory_order_acquire) != index + 1 && claim < m_pids.size() &&
                 claim < index + kWindow;) {
                if (m_next.compare_exchange_weak(claim, claim + 1, std::memory_order_relaxed))
                    read(claim);
            }
            for (std::uint32_t done = slot.done.load(std::memory_order_acquire); done != index + 1;
                 done = slot.done.load(std::memory_order_acquire))
                slot.done.wait(done, std::memory_order_acquire);
            if (slot.length > 0)
                take(ProcessRead{m_pids[index],
                                 std::string_view(slot.buffer.data(), static_cast<std::size_t>(slot.length)),
                                 slot.exe});
            m_taken.store(index + 1, std::memory_order_release);
            m_taken.notify_all();
        }
    }

    // Lets every helper end: those waiting for room in the window, and those that would claim more.
    void stop() {
        m_stopped.store(true, std::memory_order_release);
        m_next.store(static_cast<std::uint32_t>(m_pids.size()), std::memory_order_relaxed);
        m_taken.fetch_add(kWindow, std::memory_order_release);
        m_taken.notify_all();
    }

private:
    void read(std::uint32_t index) {
        Slot& slot = m_slots[index % kWindow];
        ProcessFiles files(m_rootFd, m_pids[index]);
        slot.length = files.readMaps(slot.buffer);
        slot.exe = slot.length > 0 ? files.exeIdentity() : std::nullopt;
        slot.done.store(index + 1, std::memory_order_release);
        slot.done.notify_one();
    }

    int m_rootFd;
    const std::vector<int>& m_pids;
    std::vector<Slot> m_slots;
    std::atomic<std::uint32_t> m_next{0};  // the next index to claim
    std::atomic<std::uint32_t> m_taken{0}; // how many reads the taker has taken
    std::atomic<bool> m_stopped{false};
};

// The helper threads of one call, stopped and joined with the object.
class Helpers {
public:
    Helpers(Reads& reads, unsigned count) : m_reads(reads) {
        for (unsigned started = 0; started < count; ++started) {
            try {
                m_threads.emplace_back([&reads] { reads.help(); });
            } catch (const std::system_error&) {
                break; // no thread to be had: the taker reads the rest itself
            }
        }
    }
    ~Helpers() {
        m_reads.stop();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

private:
    Reads& m_reads;
    std::vector<std::thread> m_threads;
};

} // namespace

void ReadProcesses(int rootFd, const std::vector<int>& pids, unsigned helpers,
                   const std::function<void(const ProcessRead&)>& take) {
    if (helpers == 0) {
        ReadBuffer buffer;
        for (const int pid : pids) {
            ProcessFiles files(rootFd, pid);
            const ssize_t length = files.readMaps(buffer);
            if (length > 0)
                take(ProcessRead{pid, std::string_view(buffer.data(), static_cast<std::size_t>(length)),
                                 files.exeIdentity()});
        }
        return;
    }
    Reads reads(rootFd, pids);
    const Helpers running(reads, helpers);
    reads.takeAll(take);
}

unsigned ReadHelpersFor(std::size_t processes) {
    cpu_set_t allowed;
    const long processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    const std::size_t byWork = processes / kProcessesPerHelper;
    const std::size_t byProcessors = processors > 1 ? static_cast<std::size_t>(processors - 1) : 0;
    return static_cast<unsigned>(std::min<std::size_t>({byWork, byProcessors, kMostHelpers}));
}

} // namespace tambrix::platform::linuxos
