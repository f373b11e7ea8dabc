#pragma once

#include <utility>

#include <windows.h>

namespace tambrix::platform::windows {

// A kernel handle that is ours to close: closed when the object is destroyed or given another handle.
// Holds nothing when the handle is null or INVALID_HANDLE_VALUE, as the calls that fail hand those out.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.m_handle, nullptr));
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return valid(m_handle); }

    // Closes the handle held (if any) and holds `handle` instead.
    void reset(HANDLE handle = nullptr) {
        if (valid(m_handle))
            ::CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    static bool valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

    HANDLE m_handle = nullptr;
};

} // namespace tambrix::platform::windows
