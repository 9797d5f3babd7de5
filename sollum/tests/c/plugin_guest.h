/*
 * plugin_guest.h -- what the C guest module reports of the "global" object.
 * Shared by the guest (C) and its test (C++).
 */
#ifndef PLUGIN_GUEST_H
#define PLUGIN_GUEST_H

#include <ztsdk.h>

typedef struct GuestAnswers
{
    const ZtGUID* service;      /* the GUID record of "guidservice", by slot 3 */
    const ZtGUID* threadByName; /* slot 3 of "threadservice" */
    const ZtGUID* threadByText; /* slot 3 of its GUID text */
    const ZtGUID* unknown;      /* slot 3 of a name that is no GUID */
    const char* threadName;     /* slot 4 */
    int order;                  /* slot 5 of (threadservice, guidservice) */
    const ZtGUID* canonical;    /* slot 6 of a stack copy of the guidservice GUID */
    const ZtGUID* klass;        /* slot 7 of the class member */
    const char* className;      /* slot 8 of the class member */
    ZTresult unanswered;        /* slot 0 of global for a GUID it lacks */
    int32_t countAfterAddRef;   /* slot 1 of the service interface */
    int32_t countAfterRelease;  /* slot 2, twice */
} GuestAnswers;

/* The guest's entry point, found by name in the loaded module. */
typedef int (*GuestAskGlobalFn)(void* global, const char* member, GuestAnswers* out);
#define GUEST_ENTRY "GuestAskGlobal"

/* What the guest reports of a value it made through the value service. */
typedef struct GuestValueAnswers
{
    ZTresult created;     /* valueservice slot 6 */
    int32_t kind;         /* value slot 6 */
    ZTresult set;         /* value slot 12, the text given */
    double number;        /* value slot 9 */
    int32_t integer;      /* value slot 7 */
    char raw[64];         /* value slot 11 */
    ZTresult unknownType; /* slot 6 of the service for a name that names no type */
    int32_t released;     /* value slot 2: the count left */
} GuestValueAnswers;

typedef int (*GuestUseValueFn)(void* global, const char* typeName, const char* text, GuestValueAnswers* out);
#define GUEST_VALUE_ENTRY "GuestUseValue"

/* What the guest reports of its use of the log service. */
typedef struct GuestLogAnswers
{
    ZTresult lookup;  /* logservice slot 6 for the subsystem named */
    const char* name; /* IZtLog slot 14 */
    ZTresult made;    /* logservice slot 13 */
    ZTresult added;   /* IZtLog slot 3 */
    ZTresult child;   /* IZtLogEntry slot 3, a second made entry */
    int32_t count;    /* IZtLog slot 6 after the add */
    int32_t klass;    /* IZtLogEntry slot 8 */
    ZTresult missing; /* logservice slot 6 for a name nobody registered */
    ZTresult enabled; /* logservice slot 19 for "io-status" */
} GuestLogAnswers;

typedef int (*GuestUseLogFn)(void* global, const char* subsystem, const char* text, GuestLogAnswers* out);
#define GUEST_LOG_ENTRY "GuestUseLog"

#endif
