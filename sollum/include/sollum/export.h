// export.h -- symbol export and attribute macros of the sollum library.
#pragma once

// Everything else in the library is hidden (-fvisibility=hidden).
#define SOLLUM_API __attribute__((visibility("default")))

// printf-style functions: FMT is the 1-based index of the format argument,
// ARGS that of the first variable argument (0 for a va_list form).
#define ZT_PRINTF(FMT, ARGS) __attribute__((format(printf, FMT, ARGS)))

#ifdef __cplusplus
#define SOLLUM_EXTERN_C_BEGIN extern "C" {
#define SOLLUM_EXTERN_C_END }
#else
#define SOLLUM_EXTERN_C_BEGIN
#define SOLLUM_EXTERN_C_END
#endif
