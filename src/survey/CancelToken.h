#pragma once

namespace tambrix {

// A cancel request, made by the one who owns the token (a check run, when a click cancels it) and seen by
// whatever it is handed to (the snapshots, which end after the module they are at).
class CancelToken {
public:
    void request() { m_requested = true; }
    void clear() { m_requested = false; }
    bool requested() const { return m_requested; }

private:
    bool m_requested = false;
};

} // namespace tambrix
