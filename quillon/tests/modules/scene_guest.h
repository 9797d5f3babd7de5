/*
 * scene_guest.h -- what the C guest module reports of the scene it builds
 * and reads back through raw slots. Shared by the guest (C) and its test
 * (C++).
 */
#ifndef SCENE_GUEST_H
#define SCENE_GUEST_H

#include <ztsdk.h>

typedef struct GuestSceneAnswers
{
    void* scene;           /* sceneservice3 slot 16, kept for the test (one reference) */
    int32_t locator;       /* sceneservice3 slot 7: "Locator" */
    ZTresult unknownType;  /* sceneservice3 slot 7: "NoSuchType" */
    ZTresult added[2];     /* IZtScene slot 21, twice */
    ZTresult named;        /* IZtItem slot 9 on the first item: "alpha" */
    int32_t count;         /* IZtScene slot 14 of Locator, afterwards */
    const char* readName;  /* IZtItem slot 8 of IZtScene slot 15 index 0 */
    const char* ident;     /* IZtItem slot 6 of the same */
    ZTresult lookedUp;     /* IZtScene slot 16 by that ident */
    int lookedUpSame;      /* it is the first item */
    ZTresult tagSet;       /* IZtStringTag slot 4 of the scene: 'NOTE' "built" */
    const char* tagRead;   /* IZtStringTag slot 3 of the same */
    ZTresult animChannels; /* IZtScene slot 13: "anim" at time 2.5 */
    void* animObject;      /* its out object, kept for the test (one reference) */
    double animTime;       /* its channel read slot 8 */
    ZTresult setupCapital; /* IZtScene slot 13: "Setup" */
    void* setupObject;     /* its out object */
    ZTresult evalChannels; /* IZtScene slot 13: no name */
    void* evalObject;      /* its out object, kept for the test (one reference) */
    ZTresult graphMissing; /* IZtScene slot 24: "noSuchGraph" */
    void* graphObject;     /* its out object */
    ZTresult graphFound;   /* IZtScene slot 24: "parent" */
    const char* graphName; /* IZtSceneGraph slot 3 of it */
    int32_t rootCount;     /* IZtSceneGraph slot 5 of it */
    ZTresult parent;       /* IZtItem slot 13 of the first item */
    void* parentObject;    /* its out object */
    ZTresult packageTest;  /* IZtItem slot 34: "noSuchPackage" */
    ZTresult nullSubScene; /* sceneservice3 slot 18 with a null scene */
    int32_t oldCount;      /* scene1 slot 4: "NoSuchType" */
    int32_t oldCountAll;   /* scene1 slot 4: null */
    ZTresult oldByIndex;   /* scene1 slot 5: "NoSuchType" */
    ZTresult oldCreate;    /* scene1 slot 7: "NoSuchType" */
    ZTresult clipNothing;  /* scene1 slot 16: no name, flags 0 */
    void* clipUntouched;   /* its out item, set to the guest's marker first */
    ZTresult clipByName;   /* scene1 slot 16: no name, flags 0x1 */
} GuestSceneAnswers;

/* The guest's entry point, found by name in the loaded module. */
typedef int (*GuestBuildSceneFn)(void* global, GuestSceneAnswers* out);
#define GUEST_SCENE_ENTRY "GuestBuildScene"

#endif
