/*
 * locator_guest.h -- what the C guest module does with the locator
 * interface through raw slots, and what it answers. Shared by the guest (C)
 * and its test (C++).
 */
#ifndef LOCATOR_GUEST_H
#define LOCATOR_GUEST_H

#include <ztsdk.h>

typedef struct GuestLocatorRun
{
    /* In: IZtLocator interfaces (the test keeps their references). */
    void* empty;      /* an item without transforms */
    void* trio;       /* an item with [scale, rotation, translation] */
    void* fresh;      /* another item without transforms */
    void* evaluation; /* an evaluation object */
    void* action;     /* a channel object of an action: no evaluation */

    /* Out. Items carry one reference each, released by the test. */
    ZTresult compensation; /* slot 5 on `empty`, kind 4 */
    ZTresult missing;      /* slot 5 on `empty`, kind 2, before anything */
    ZTresult made[2];      /* slot 6 on `empty`, kind 2, twice */
    void* madeItem[2];
    int32_t madeChannel[2];
    ZTresult found; /* slot 5 on `empty`, kind 2, afterwards */
    void* foundItem;
    ZTresult set;        /* slot 7 on `empty`, null action, kind 0, (2, 3, 4) */
    ZTresult setBadKind; /* slot 7, kind 5 */
    ZTresult before;     /* slot 8 on `trio`, kind 1, (0.5, 0, 0) */
    void* beforeItem;
    int32_t beforeChannel;
    ZTresult after; /* slot 9 on `trio`, kind 0, no vector, no channel out */
    void* afterItem;
    ZTresult reserved; /* slot 10 */
    ZTresult first;    /* slot 11 on `fresh`, kind 3, (1, 2, 3) into `action` */
    void* firstItem;
    ZTresult last; /* slot 12 on `fresh`, kind 1 */
    void* lastItem;
    ZTresult visible;       /* slot 3 with `evaluation` */
    ZTresult notEvaluation; /* slot 3 with `action` */
    ZTresult world;         /* slot 4 with `evaluation` on `trio` */
    double matrix[9];
    double position[3];
    ZTresult worldNoEvaluation; /* slot 4 with null */
} GuestLocatorRun;

/* The guest's entry point, found by name in the loaded module. */
typedef int (*GuestLocatorFn)(GuestLocatorRun* run);
#define GUEST_LOCATOR_ENTRY "GuestRunLocator"

#endif
