// export.h -- symbol export macros of the lingra text library.
#pragma once

// Everything else in the library is hidden (-fvisibility=hidden).
#define LINGRA_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define LINGRA_EXTERN_C_BEGIN extern "C" {
#define LINGRA_EXTERN_C_END }
#else
#define LINGRA_EXTERN_C_BEGIN
#define LINGRA_EXTERN_C_END
#endif
