#pragma once

#include <string>

namespace tambrix::qtoutput {

// The temporary file that a PDF report is written into beside the file that it is to replace, named after
// that file with a leading dot, a dot and six characters (".r.pdf.a1B2c3"). It is made as a new file is
// made, so the umask decides its mode, and it is held under an exclusive lock (flock) for the life of the
// object. A temporary file of that name that no lock holds was left by a report that was killed in the
// middle (SIGKILL, a crash): each of the caller's own is removed before a new one is made, as the caches
// remove theirs. The object never removes its file; whoever gives up the report does.
class ReportTemporary {
public:
    // Makes the temporary file for `target`; error() is the errno when that failed.
    explicit ReportTemporary(const std::string& target);
    ~ReportTemporary();
    ReportTemporary(const ReportTemporary&) = delete;
    ReportTemporary& operator=(const ReportTemporary&) = delete;

    bool valid() const { return m_descriptor >= 0; }
    int error() const { return m_error; }
    const std::string& path() const { return m_path; }

    // Gives the file the permission bits of the regular file at `target` when there is one (an existing
    // report keeps its mode; set-user-ID and set-group-ID bits are not taken over), and leaves the mode it
    // was made with otherwise. False, with error() set, when that fails.
    bool takeModeOf(const std::string& target);

private:
    std::string m_path;
    int m_descriptor = -1; // holds the lock until it is closed
    int m_error = 0;
};

} // namespace tambrix::qtoutput
