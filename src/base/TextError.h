#pragma once

#include <exception>
#include <string>

namespace tambrix {

// The base of every error the project throws: it carries the text it is shown with (UTF-8), whole. Each
// kind of error is a class of its own below it, so that a caller catches what it can handle and a last
// resort catches TextError and shows its text.
class TextError : public std::exception {
public:
    explicit TextError(std::string text) : m_text(std::move(text)) {}

    const std::string& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace tambrix
