/*
 * vector_guest.h -- what the C guest module does with the packet service
 * and a "vec.stack" object through raw slots, and what it answers. Shared by
 * the guest (C) and its test (C++).
 */
#ifndef VECTOR_GUEST_H
#define VECTOR_GUEST_H

#include <ztsdk.h>

typedef struct GuestVectorRun
{
    /* In (the test keeps their references). */
    void* service; /* the packet service of "global" */
    void* stack;   /* a "vec.stack" over a typed sample vector holding
                      sample.position and shade.output, at level 0 */

    /* Out. */
    ZTresult lookup;  /* slot 4: sample.position */
    int32_t position; /* its index */
    ZTresult lookupOutput;
    int32_t output;       /* the index of shade.output */
    ZTresult missing;     /* slot 4: a name no packet has */
    ZTresult wrote;       /* stack slot 5 at level 0; wPos (1, 2, 3), oPos (4, 5, 6), color (0.5, 0.25, 1) */
    ZTresult pushed;      /* slot 7 */
    ZTresult readPushed;  /* slot 4 at level 1 */
    double wPosPushed[3]; /* what level 1 read */
    float colorPushed[3];
    ZTresult wrotePushed; /* slot 5 at level 1: wPos[0] = 9 */
    int fastIsCurrent;    /* service slot 6 answers the level-1 packet */
    ZTresult popped;      /* slot 8 */
    double wPosAfterPop[3];
    ZTresult popAtZero;   /* slot 8 again */
    ZTresult set;         /* slot 6 with a packet of wPos (7, 7, 7) */
    double wPosAfterSet[3];
    int optionalOutside; /* slot 3 with index -1 answered something */
    ZTresult readOutside; /* slot 4 with an index past the category */
    ZTresult setOutside;  /* slot 6 with index -1 */
    int32_t count;       /* entries of "sample", through slot 5 of the service */
} GuestVectorRun;

typedef int (*GuestVectorFn)(GuestVectorRun* run);
#define GUEST_VECTOR_ENTRY "GuestRunVector"

#endif /* VECTOR_GUEST_H */
