/*
 * Plants one-byte traps in the code of a traced process and emulates the instruction each one
 * covers, so that the trap can stay in place. arm() saves the original bytes and writes the trap,
 * hitAt() leads from a stopped thread's instruction pointer back to those bytes, and StepOver()
 * works from them because the memory itself holds the trap. disarm() and rearm() change only the
 * process's memory and m_armed; the entries stay in m_points. Memory goes through /proc/PID/mem,
 * apart from the quick stack read in StepOver().
 */
#include "platform/linux/launch/Breakpoints.h"

#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// The x86 int3 instruction: being one byte long, it fits over any instruction without touching the
// next.
constexpr std::uint8_t kTrap = 0xcc;

// The first instructions that StepOver carries out, by their bytes.
enum class FirstInstruction { Unknown, Return, BranchMarker, MoveToEax, MoveRcxToR10 };

// Other encodings, even of equivalent instructions, come out as Unknown, which makes arm() refuse
// the address for roles that need StepOver(). A new case here needs its counterpart there.
FirstInstruction firstInstruction(const std::array<std::uint8_t, 16>& code) {
    if (code[0] == 0xc3)
        return FirstInstruction::Return;
    if (code[0] == 0xf3 && code[1] == 0x0f && code[2] == 0x1e && code[3] == 0xfa)
        return FirstInstruction::BranchMarker; // endbr64: no effect where it is not a branch's target
    if (code[0] == 0xb8)
        return FirstInstruction::MoveToEax; // mov $imm32, %eax
    if (code[0] == 0x49 && code[1] == 0x89 && code[2] == 0xca)
        return FirstInstruction::MoveRcxToR10; // mov %rcx, %r10
    return FirstInstruction::Unknown;
}

std::string memoryPath(const std::string& procRoot, int pid) {
    return procRoot + '/' + std::to_string(pid) + "/mem";
}

} // namespace

bool BreakpointsSupported() {
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

bool ReadTraceeMemory(const std::string& procRoot, int pid, std::uint64_t address, void* into,
                      std::size_t length) {
    const FileDescriptor memory(::open(memoryPath(procRoot, pid).c_str(), O_RDONLY | O_CLOEXEC));
    // off_t is signed, so an address above INT64_MAX would become a negative offset. A short read
    // counts as failure, though `into` may then be partly filled.
    return memory.valid() && address <= INT64_MAX &&
           ::pread(memory.get(), into, length, static_cast<off_t>(address)) == static_cast<ssize_t>(length);
}

bool WriteTraceeMemory(const std::string& procRoot, int pid, std::uint64_t address, const void* from,
                       std::size_t length) {
    const FileDescriptor memory(::open(memoryPath(procRoot, pid).c_str(), O_RDWR | O_CLOEXEC));
    return memory.valid() && address <= INT64_MAX &&
           ::pwrite(memory.get(), from, length, static_cast<off_t>(address)) == static_cast<ssize_t>(length);
}

std::optional<std::string> ReadTraceeString(const std::string& procRoot, int pid, std::uint64_t address,
                                            std::size_t limit) {
    const FileDescriptor memory(::open(memoryPath(procRoot, pid).c_str(), O_RDONLY | O_CLOEXEC));
    if (!memory.valid() || address > INT64_MAX)
        return std::nullopt;
    std::string text;
    char chunk[256];
    while (text.size() < limit) {
        // A string may end just before an unmapped page: read up to the next 256-byte boundary at a time.
        const std::size_t wanted = sizeof chunk - (address + text.size()) % sizeof chunk;
        // From address 0x10f0 the first read asks for 16 bytes and ends at 0x1100; the next asks
        // for 256. After a short read, `wanted` is worked out again from the new end.
        const ssize_t got = ::pread(memory.get(), chunk, wanted, static_cast<off_t>(address + text.size()));
        if (got <= 0)
            return std::nullopt;
        const auto* end = static_cast<const char*>(std::memchr(chunk, '\0', static_cast<std::size_t>(got)));
        if (end) {
            text.append(chunk, static_cast<std::size_t>(end - chunk));
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

bool BreakpointSet::arm(const std::string& procRoot, int pid, std::uint64_t address, BreakpointRole role) {
    // Address 0 is what ExitWatch passes for a function it did not find. A second request for a
    // known address is refused and leaves the first role in place.
    if (!BreakpointsSupported() || address == 0 || m_points.contains(address))
        return false;
    Breakpoint point{address, role, {}};
    // A trap already present must not be saved as an original byte: restore() would then write the
    // trap back.
    if (!ReadTraceeMemory(procRoot, pid, address, point.code.data(), point.code.size()) ||
        point.code[0] == kTrap)
        return false;
    // A Ptrace breakpoint is exempt because ExitWatch never steps over it: it sets the thread back
    // to the function's start and detaches it.
    if (role != BreakpointRole::Ptrace && firstInstruction(point.code) == FirstInstruction::Unknown)
        return false;
    // In a disarmed set the breakpoint is only recorded, and rearm() writes its trap later.
    // Writing before the emplace keeps a failed write from leaving an entry behind.
    if (m_armed && !WriteTraceeMemory(procRoot, pid, address, &kTrap, 1))
        return false;
    m_points.emplace(address, point);
    return true;
}

void BreakpointSet::disarm(const std::string& procRoot, int pid) {
    if (!m_armed)
        return;
    restore(procRoot, pid);
    m_armed = false;
}

void BreakpointSet::restore(const std::string& procRoot, int pid) const {
    // One byte is enough, as the trap replaced only the first of the saved sixteen.
    for (const auto& [address, point] : m_points)
        WriteTraceeMemory(procRoot, pid, address, point.code.data(), 1);
}

void BreakpointSet::rearm(const std::string& procRoot, int pid) {
    if (m_armed)
        return;
    for (const auto& [address, point] : m_points)
        WriteTraceeMemory(procRoot, pid, address, &kTrap, 1);
    m_armed = true;
}

const Breakpoint* BreakpointSet::hitAt(std::uint64_t address) const {
    // A trap at 0x1000 is reported with the instruction pointer at 0x1001. The pointer returned
    // stays valid while the set lives, since no method erases entries and map nodes do not move.
    const auto found = m_points.find(address - 1);
    return found == m_points.end() ? nullptr : &found->second;
}

bool StepOver(const std::string& procRoot, int pid, const Breakpoint& point, StepRegisters& registers) {
    switch (firstInstruction(point.code)) {
    case FirstInstruction::Return: {
        // One word from the stopped thread's stack: a ptrace read costs less than opening its memory.
        errno = 0;
        // The call returns the word itself, so -1 may be real data; only errno, cleared
        // beforehand, tells a failure. The memory file is then tried before giving up.
        const long word = ::ptrace(PTRACE_PEEKDATA, pid, registers.sp, nullptr);
        std::uint64_t back = static_cast<std::uint64_t>(word);
        if (errno != 0 && !ReadTraceeMemory(procRoot, pid, registers.sp, &back, sizeof back))
            return false;
        registers.ip = back;
        registers.sp += sizeof back;
        return true;
    }
    case FirstInstruction::BranchMarker:
        // Lengths count from point.address, not registers.ip, which is already one past the trap.
        registers.ip = point.address + 4;
        return true;
    case FirstInstruction::MoveToEax: {
        std::uint32_t value = 0;
        // The constant follows the opcode byte, lowest byte first: b8 3b 00 00 00 puts 59 into ax
        // and moves ip on by five.
        std::memcpy(&value, point.code.data() + 1, sizeof value);
        registers.ax = value; // a 32-bit move clears the upper half
        registers.ip = point.address + 5;
        return true;
    }
    case FirstInstruction::MoveRcxToR10:
        registers.r10 = registers.cx;
        registers.ip = point.address + 3;
        return true;
    case FirstInstruction::Unknown:
        break;
    }
    return false;
}

} // namespace tambrix::platform::linuxos
