// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>

// A value, or the reason there is none. Reads like std::optional where the reason is not needed.
template <typename T, typename Error> class Result
{
public:
    Result(T value) : held(std::move(value)) {}
    Result(Error error) : error(error) {}

    explicit operator bool() const { return held.has_value(); }
    T &operator*() { return *held; }
    const T &operator*() const { return *held; }
    T *operator->() { return &*held; }
    const T *operator->() const { return &*held; }
    operator std::optional<T>() const & { return held; }
    operator std::optional<T>() && { return std::move(held); }

    // Why there is no value; meaningless while there is one.
    Error failure() const { return error; }

private:
    std::optional<T> held;
    Error error{};
};
