#pragma once

#include "shell/win32/ControlIds.h"
#include "shell/win32/Win32Text.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tambrix::testing {

// Answers the dialogs of one thread (message boxes, the About dialog, the file dialog) while the object
// lives, as a user at the screen would: from a thread of its own it looks for the thread's visible dialogs
// every few milliseconds, records each new one and closes it with `answer` (WM_COMMAND IDOK by default),
// after `onDialog` has seen it. The thread that shows the dialog is inside the dialog's modal loop then,
// so the reading (which sends it messages) is served there.
class DialogAnswerer {
public:
    struct Seen {
        std::string caption;
        std::string text;      // a message box's text, or the About dialog's label
        bool okCancel = false; // it has a Cancel button
    };

    explicit DialogAnswerer(DWORD thread = ::GetCurrentThreadId())
        : m_thread(thread), m_poller([this] { poll(); }) {}
    ~DialogAnswerer() {
        m_stop = true;
        m_poller.join();
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    std::vector<Seen> seen() const {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // The answer to the dialogs that come from now on: IDOK or IDCANCEL.
    void setAnswer(int answer) { m_answer = answer; }
    // Called on the answering thread with each dialog before it is answered.
    void setOnDialog(std::function<void(HWND)> onDialog) {
        const std::lock_guard lock(m_mutex);
        m_onDialog = std::move(onDialog);
    }

private:
    static BOOL CALLBACK collect(HWND window, LPARAM found) {
        wchar_t className[16] = {};
        ::GetClassNameW(window, className, 16);
        if (std::wstring(className) == L"#32770" && ::IsWindowVisible(window))
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        return TRUE;
    }

    void poll() {
        std::set<HWND> answered;
        while (!m_stop) {
            std::vector<HWND> dialogs;
            ::EnumThreadWindows(m_thread, collect, reinterpret_cast<LPARAM>(&dialogs));
            for (const HWND dialog : dialogs) {
                if (answered.count(dialog))
                    continue;
                answered.insert(dialog);
                answer(dialog);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void answer(HWND dialog) {
        Seen seen;
        seen.caption = shell::win32::WindowTextOf(dialog);
        HWND text = ::GetDlgItem(dialog, 0xFFFF);
        if (!text)
            text = ::GetDlgItem(dialog, shell::win32::kAboutLabelId);
        if (text)
            seen.text = shell::win32::WindowTextOf(text);
        seen.okCancel = ::GetDlgItem(dialog, IDCANCEL) != nullptr;
        std::function<void(HWND)> onDialog;
        {
            const std::lock_guard lock(m_mutex);
            m_seen.push_back(seen);
            onDialog = m_onDialog;
        }
        if (onDialog)
            onDialog(dialog);
        ::PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(m_answer.load()), 0);
    }

    DWORD m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answer{IDOK};
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::function<void(HWND)> m_onDialog;
    std::thread m_poller;
};

} // namespace tambrix::testing
