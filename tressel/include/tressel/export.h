// export.h -- symbol export macros of the tressel library.
#pragma once

#include <vantor/export.h>

// Everything else in the library is hidden (-fvisibility=hidden).
#define TRESSEL_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define TRESSEL_EXTERN_C_BEGIN extern "C" {
#define TRESSEL_EXTERN_C_END }
#else
#define TRESSEL_EXTERN_C_BEGIN
#define TRESSEL_EXTERN_C_END
#endif
