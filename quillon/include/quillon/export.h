// export.h -- symbol export macros of the quillon model and renderer library.
#pragma once

// Everything else in the library is hidden (-fvisibility=hidden).
#define QUILLON_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define QUILLON_EXTERN_C_BEGIN extern "C" {
#define QUILLON_EXTERN_C_END }
#else
#define QUILLON_EXTERN_C_BEGIN
#define QUILLON_EXTERN_C_END
#endif
