#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tambrix {

// The failure that an Expected holds instead of a value.
template <typename E> struct Unexpected { E error; };
template <typename E> Unexpected(E) -> Unexpected<E>;

// A value, or the reason there is none: the return of a call that reports failure by value rather than
// by an exception, because the caller words the failure (a file that cannot be read, a result that could
// not be written). The names follow std::expected, which the project's compilers do not all offer yet.
template <typename T, typename E> class Expected {
public:
    Expected(T value) : m_content(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> failure) : m_content(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const noexcept { return m_content.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // The value; only when there is one.
    T& value() & { return std::get<0>(m_content); }
    const T& value() const& { return std::get<0>(m_content); }
    T&& value() && { return std::get<0>(std::move(m_content)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The value, or `fallback` when there is none.
    template <typename U> T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }
    template <typename U> T value_or(U&& fallback) && {
        return has_value() ? std::move(*this).value() : static_cast<T>(std::forward<U>(fallback));
    }

    // The reason; only when there is no value.
    const E& error() const& { return std::get<1>(m_content); }

private:
    std::variant<T, E> m_content;
};

} // namespace tambrix
