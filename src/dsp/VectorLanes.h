#pragma once
// Floats four, eight and sixteen to a vector for the kernels that are compiled more than once,
// portably and for wider instruction sets, and chosen once at run time; every lane does the same
// operations, so each build gives the same values.
using V4 = float __attribute__((vector_size(16)));
using V8 = float __attribute__((vector_size(32)));
using V16 = float __attribute__((vector_size(64)));

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline bool HaveAvx2() noexcept { return __builtin_cpu_supports("avx2"); }
#else
inline bool HaveAvx2() noexcept { return false; }
#endif
