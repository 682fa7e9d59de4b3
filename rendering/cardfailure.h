// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>

// Which input of a composition could not be used.
enum class CardInput
{
    Content,
    Background,
    Font,
    Color,
};

// What was wrong with it.
enum class CardProblem
{
    Missing,        // nothing at the path, a dangling link, or an empty path
    Folder,         // the path names a folder
    NotRegularFile, // a device, a FIFO or a socket
    Unreadable,     // no permission, or reading failed
    NotAPicture,    // no picture format this program reads, or a damaged picture
    PictureTooLarge,
    NotAFont,
    UnknownColor,
    OutOfMemory,
};

struct CardFailure
{
    CardInput input;
    CardProblem problem;
};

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

template <typename T> using CardResult = Result<T, CardFailure>;
template <typename T> using InputResult = Result<T, CardProblem>;
