// export.h -- symbol export macros of the orvane library.
#pragma once

#include <tressel/export.h>

// Everything else in the library is hidden (-fvisibility=hidden).
#define ORVANE_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define ORVANE_EXTERN_C_BEGIN extern "C" {
#define ORVANE_EXTERN_C_END }
#else
#define ORVANE_EXTERN_C_BEGIN
#define ORVANE_EXTERN_C_END
#endif
