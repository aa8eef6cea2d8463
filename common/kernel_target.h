// The instruction sets of the wider kernel forms, given function by function
// (GCC and clang both honour the attribute; clang ignores a file's
// `#pragma GCC target`): only the marked functions use them, so nothing else a
// kernel file compiles, an inline function shared with the portable code
// included, can reach a processor without them. The processor check
// (kernel_level.h) picks the forms at run time; its AVX2 level also asks for
// BMI1, BMI2 and LZCNT, so the AVX2 forms may use them, and the AVX-512 level
// stands on the AVX2 one. Every function that uses the wider intrinsics,
// helpers and lambdas included, carries one of these.
#pragma once

#if defined(__SSE2__)
#define KERNEL_AVX2_TARGET gnu::target("avx2,bmi,bmi2,lzcnt")
#define KERNEL_AVX512_TARGET gnu::target("avx2,bmi,bmi2,lzcnt,avx512f,avx512bw")
#define AVX2_FUNCTION [[KERNEL_AVX2_TARGET]]
#define AVX2_INLINE [[KERNEL_AVX2_TARGET, gnu::always_inline]] inline
#define AVX512_FUNCTION [[KERNEL_AVX512_TARGET]]
#define AVX512_INLINE [[KERNEL_AVX512_TARGET, gnu::always_inline]] inline
#else
#define AVX2_FUNCTION
#define AVX2_INLINE inline
#define AVX512_FUNCTION
#define AVX512_INLINE inline
#endif
