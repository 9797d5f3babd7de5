// export.h -- symbol export macros of the vantor library.
#pragma once

#include <sollum/export.h>

// Everything else in the library is hidden (-fvisibility=hidden).
#define VANTOR_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define VANTOR_EXTERN_C_BEGIN extern "C" {
#define VANTOR_EXTERN_C_END }
#else
#define VANTOR_EXTERN_C_BEGIN
#define VANTOR_EXTERN_C_END
#endif
