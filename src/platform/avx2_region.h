// Marks a stretch of a source file whose functions are compiled for AVX2
// while the rest of the program runs on any x86-64: callers choose them at
// run time (__builtin_cpu_supports("avx2")).
#pragma once

#if defined(__clang__)
#define KOVIR_AVX2_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define KOVIR_AVX2_END _Pragma("clang attribute pop")
#else
#define KOVIR_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define KOVIR_AVX2_END _Pragma("GCC pop_options")
#endif
