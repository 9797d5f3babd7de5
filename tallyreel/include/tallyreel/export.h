// export.h -- symbol export macros of the tallyreel library.
#pragma once

// Everything else in the library is hidden (-fvisibility=hidden). Classes
// whose objects or exceptions cross into the loader plug-in carry the macro
// on the class, so their type information is shared and catch clauses match.
#define TALLYREEL_API __attribute__((visibility("default")))

// printf-style functions: FMT is the 1-based index of the format argument,
// ARGS that of the first variable argument.
#define TALLYREEL_PRINTF(FMT, ARGS) __attribute__((format(printf, FMT, ARGS)))
