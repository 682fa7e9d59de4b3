// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/systemfile.h"

#include <QString>

#include <string>
#include <utility>
#include <windows.h>

// The errno number for one of the system's error codes.
int errorNumberOf(DWORD code);

// The errno number for the calling thread's last error.
int lastErrorNumber();

// The status of the file or folder `handle` stands for.
Result<FileStatus, int> statusOf(HANDLE handle);

// `path` as the system's wide-character functions take it.
std::wstring widePath(const QString &path);

// A handle the system gave, closed when it goes.
class WindowsHandle
{
public:
    explicit WindowsHandle(HANDLE handle) : handle(handle) {}
    WindowsHandle(WindowsHandle &&other) noexcept : handle(other.release()) {}
    WindowsHandle &operator=(WindowsHandle &&other) noexcept
    {
        std::swap(handle, other.handle);
        return *this;
    }
    WindowsHandle(const WindowsHandle &) = delete;
    WindowsHandle &operator=(const WindowsHandle &) = delete;
    ~WindowsHandle()
    {
        if (isOpen())
            ::CloseHandle(handle);
    }

    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    HANDLE release()
    {
        const HANDLE held = handle;
        handle = INVALID_HANDLE_VALUE;
        return held;
    }

private:
    HANDLE handle;
};

// A C runtime descriptor that owns `handle`, a file opened for `access` (_O_RDONLY or
// _O_WRONLY); the error number when none can be made, and then the handle is closed.
Result<Descriptor, int> descriptorFor(WindowsHandle handle, int access);
