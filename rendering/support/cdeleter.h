// SPDX-License-Identifier: MIT
#pragma once

// Destroys a C library's handle through its own destroy function, for std::unique_ptr.
template <auto Destroy> struct CDeleter
{
    template <typename T> void operator()(T *handle) const { Destroy(handle); }
};
