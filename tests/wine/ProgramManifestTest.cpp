// tambrix.exe's application manifest as Windows reads it: the activation context made from the program's
// manifest resource, asked as the loader and the window classes ask it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The activation context of the program's manifest, released at the end.
class ProgramContext {
public:
    ProgramContext() {
        const std::string program = TAMBRIX_PROGRAM;
        const std::wstring path(program.begin(), program.end()); // an ASCII path of the build tree
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = path.c_str();
        context.lpResourceName = MAKEINTRESOURCEW(1); // CREATEPROCESS_MANIFEST_RESOURCE_ID
        m_handle = ::CreateActCtxW(&context);
    }
    ~ProgramContext() {
        if (valid())
            ::ReleaseActCtx(m_handle);
    }
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return m_handle; }

    // A setting of the manifest's windowsSettings in the schema `space`; empty when it has none.
    std::wstring setting(const wchar_t* space, const wchar_t* name) const {
        wchar_t value[128] = {};
        SIZE_T written = 0;
        if (!::QueryActCtxSettingsW(0, m_handle, space, name, value, std::size(value), &written))
            return {};
        return value;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

TEST(ProgramManifest, AsksForPerMonitorDpiAwareness) {
    const ProgramContext context;
    ASSERT_TRUE(context.valid()) << ::GetLastError();
    EXPECT_EQ(context.setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(context.setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
              L"true/pm");
}

TEST(ProgramManifest, RunsAsItsInvokerWithoutAskingForElevation) {
    const ProgramContext context;
    ASSERT_TRUE(context.valid()) << ::GetLastError();
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    ASSERT_TRUE(::QueryActCtxW(0, context.handle(), nullptr, RunlevelInformationInActivationContext, &level,
                               sizeof level, nullptr))
        << ::GetLastError();
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_FALSE(level.UiAccess);
}

// With the program's context active, comctl32.dll is the side-by-side assembly of version 6 (in Wine the
// same file as the system's, which reports 5.81 either way), not the system folder's copy.
TEST(ProgramManifest, BringsTheVersion6CommonControls) {
    const ProgramContext context;
    ASSERT_TRUE(context.valid()) << ::GetLastError();
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(::ActivateActCtx(context.handle(), &cookie));
    const HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    ::DeactivateActCtx(0, cookie);
    ASSERT_NE(controls, nullptr);
    wchar_t name[MAX_PATH] = {};
    ::GetModuleFileNameW(controls, name, MAX_PATH);
    ::FreeLibrary(controls);
    std::wstring path = name;
    ::CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    EXPECT_NE(path.find(L"\\winsxs\\"), std::wstring::npos) << name;
    EXPECT_NE(path.find(L"common-controls_6595b64144ccf1df_6."), std::wstring::npos) << name;
}

} // namespace
