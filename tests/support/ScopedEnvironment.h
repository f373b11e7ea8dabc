#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tambrix::testing {

namespace detail {
// Sets or, with nullptr, removes the variable; Windows' C library spells these _putenv_s (an empty value
// removes it there).
inline void PutEnvironment(const std::string& name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value : "");
#else
    if (value)
        ::setenv(name.c_str(), value, 1);
    else
        ::unsetenv(name.c_str());
#endif
}
} // namespace detail

// Sets an environment variable for the life of the object and puts the old value back, also when a test
// fails.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str()))
            m_old = old;
        detail::PutEnvironment(m_name, value.c_str());
    }
    ~ScopedEnvironment() { detail::PutEnvironment(m_name, m_old ? m_old->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace tambrix::testing
