// SPDX-License-Identifier: MIT
#pragma once

// Whether the tests run under AddressSanitizer, for gcc and clang alike: bounds on time and
// memory allow for its shadow memory and slower code.
#if defined(__SANITIZE_ADDRESS__)
#define TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_UNDER_ASAN 1
#endif
#endif

#ifdef TESTS_UNDER_ASAN
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
