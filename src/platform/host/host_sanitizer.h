// KOVIR_ASAN: whether this build checks memory with AddressSanitizer (and
// so leaks at exit). GCC says so with __SANITIZE_ADDRESS__, clang 14 only
// through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KOVIR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVIR_ASAN 1
#endif
#endif
