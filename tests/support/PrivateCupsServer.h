#pragma once

#include "support/CommandOutput.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tambrix::testing {

// A print system of the test's own: a cupsd with its configuration, socket, spool, state and logs in a
// temporary directory, found through CUPS_SERVER, optionally with one PDF queue (cups-pdf) as its
// default destination, whose files land in outputDirectory(). The server keeps every job's document as
// it was handed over (submittedDocuments()): cups-pdf turns the job into PostScript and back, which
// keeps what the pages show but not the text behind it, so the text is read from the job itself. cups-pdf
// reads the queue's settings from cups-pdf-QUEUE.conf in /etc/cups, a path built into it: the server runs in
// a mount namespace of its own in which its private ServerRoot, which holds that file, is mounted over
// /etc/cups, so nothing outside the temporary directory is written or seen. cups-pdf runs only as root, and
// the namespace needs root too: `unavailable` says why not.
class PrivateCupsServer {
public:
    explicit PrivateCupsServer(bool withPdfQueue) {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            unavailable = "a print server with a PDF queue needs root (cups-pdf refuses to run otherwise)";
            return;
        }
        for (const char* needed : {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", kPpd}) {
            if (!fs::exists(needed)) {
                unavailable = std::string(needed) + " is missing (scripts/setup installs it)";
                return;
            }
        }
        const fs::path root = m_directory.path();
        for (const char* sub : {"spool", "state", "cache", "log", "tmp", "out", "pdf-spool"})
            fs::create_directories(root / sub);
        fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit); // filters run as lp
        m_queue = "tambrix-test-" + std::to_string(::getpid()) + "-" + root.filename().string().substr(13);
        write(
            root / "cups-files.conf",
            "ServerRoot " + root.string() + "\nRequestRoot " + (root / "spool").string() + "\nStateDir " +
                (root / "state").string() + "\nCacheDir " + (root / "cache").string() + "\nTempDir " +
                (root / "tmp").string() + "\nErrorLog " + errorLog() + "\nAccessLog " +
                (root / "log/access_log").string() + "\nPageLog " + (root / "log/page_log").string() +
                "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser lp\nGroup lp\nSystemGroup root\n");
        write(root / "cupsd.conf",
              "LogLevel info\nListen " + socket() +
                  "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\nPreserveJobFiles Yes\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        if (withPdfQueue)
            write(root / ("cups-pdf-" + m_queue + ".conf"),
                  "Out " + outputDirectory() + "\nAnonDirName " + outputDirectory() + "\nSpool " +
                      (root / "pdf-spool").string() + "\nLog " + (root / "log").string() + "\nGrp root\n");
        m_server.emplace("CUPS_SERVER", socket());

        const std::string serverRoot = root.string();
        const std::string cupsdConf = (root / "cupsd.conf").string();
        const std::string filesConf = (root / "cups-files.conf").string();
        const char* argv[] = {"/usr/sbin/cupsd", "-f",   "-c", cupsdConf.c_str(), "-s",
                              filesConf.c_str(), nullptr};
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            unavailable = "no pipe for cupsd's start";
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls between fork and exec. A failure is reported as the errno on the pipe;
            // a successful exec closes it without a word.
            int error = 0;
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(serverRoot.c_str(), "/etc/cups", nullptr, MS_BIND, nullptr) != 0)
                error = errno;
            else
                ::execve(argv[0], const_cast<char**>(argv), environ);
            if (error == 0)
                error = errno;
            (void)!::write(ready[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(ready[1]);
        int error = 0;
        const bool failed = m_pid < 0 || ::read(ready[0], &error, sizeof error) == sizeof error;
        ::close(ready[0]);
        if (failed) {
            unavailable = "cupsd did not start in a mount namespace of its own: " +
                          std::string(std::strerror(m_pid < 0 ? errno : error));
            if (m_pid > 0)
                ::waitpid(m_pid, nullptr, 0);
            m_pid = 0;
            return;
        }
        if (!waitFor([] {
                return RunCommand("lpstat -r 2>/dev/null").out.find("is running") != std::string::npos;
            })) {
            unavailable = "cupsd did not answer on " + socket();
            return;
        }
        if (!withPdfQueue)
            return;
        const CommandResult added = RunCommand("lpadmin -p " + m_queue + " -E -v cups-pdf:/" + m_queue +
                                               " -P " + kPpd + " 2>&1 && lpadmin -d " + m_queue + " 2>&1");
        if (added.status != 0)
            unavailable = "the PDF queue could not be added: " + added.out;
    }

    ~PrivateCupsServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }
    PrivateCupsServer(const PrivateCupsServer&) = delete;
    PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

    const std::string& queue() const { return m_queue; }
    std::string socket() const { return (m_directory.path() / "cups.sock").string(); }
    std::string outputDirectory() const { return (m_directory.path() / "out").string(); }
    std::string errorLog() const { return (m_directory.path() / "log/error_log").string(); }

    // The PDF files that cups-pdf has written, once every job has left the queue and `count` files are
    // there, or after `seconds` (then fewer may be returned).
    std::vector<std::string> waitForPdfs(std::size_t count, int seconds = 90) const {
        std::vector<std::string> files;
        waitFor(
            [&] {
                files = pdfs();
                return files.size() >= count && RunCommand("lpstat -o 2>/dev/null").out.empty();
            },
            seconds);
        return files;
    }
    // The documents of the jobs as they reached the server, in job order.
    std::vector<std::string> submittedDocuments() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory.path() / "spool"))
            if (entry.path().filename().string().rfind("d", 0) == 0)
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Every job that the server has seen, finished or not.
    std::string jobs() const { return RunCommand("lpstat -W all -o 2>/dev/null").out; }
    std::string logTail() const { return RunCommand("tail -n 30 '" + errorLog() + "'").out; }

    std::string unavailable; // empty when the server runs as asked

private:
    static constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

    static void write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    template <typename Condition> static bool waitFor(Condition condition, int seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return condition();
    }
    std::vector<std::string> pdfs() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(outputDirectory()))
            if (entry.path().extension() == ".pdf")
                files.push_back(entry.path().string());
        return files;
    }

    TempDirectory m_directory;
    std::optional<ScopedEnvironment> m_server;
    pid_t m_pid = 0;
    std::string m_queue;
};

} // namespace tambrix::testing
