/*
 * locator_guest.c -- a plug-in module written in C that reaches positioned
 * items only through the raw slots of <ztlocator.h>: it asks for, makes,
 * fills and places transform items and reads visibility and the world
 * transform, and reports every answer.
 */
#include <ztsdk.h>

#include "locator_guest.h"

#define GUEST_API __attribute__((visibility("default")))

typedef ZTresult (*EvalTestSlot)(void*, void*);
typedef ZTresult (*WorldSlot)(void*, void*, double*, double*);
typedef ZTresult (*GetSlot)(void*, int32_t, void**);
typedef ZTresult (*MakeSlot)(void*, int32_t, void**, int32_t*);
typedef ZTresult (*SetSlot)(void*, void*, int32_t, const double*);
typedef ZTresult (*AddSlot)(void*, void*, int32_t, const double*, void**, int32_t*);
typedef ZTresult (*NothingSlot)(void*);

GUEST_API int GuestRunLocator(GuestLocatorRun* run)
{
    static const double sizes[3] = {2.0, 3.0, 4.0};
    static const double turn[3] = {0.5, 0.0, 0.0};
    static const double place[3] = {1.0, 2.0, 3.0};
    void* e = run->empty;
    void* t = run->trio;
    void* f = run->fresh;

    run->visible = ((EvalTestSlot)ZT_SLOT(e, 3))(e, run->evaluation);
    run->notEvaluation = ((EvalTestSlot)ZT_SLOT(e, 3))(e, run->action);
    run->world = ((WorldSlot)ZT_SLOT(t, 4))(t, run->evaluation, run->matrix, run->position);
    run->worldNoEvaluation = ((WorldSlot)ZT_SLOT(t, 4))(t, NULL, run->matrix, run->position);

    run->compensation = ((GetSlot)ZT_SLOT(e, 5))(e, 4, &run->foundItem);
    run->missing = ((GetSlot)ZT_SLOT(e, 5))(e, 2, &run->foundItem);
    run->made[0] = ((MakeSlot)ZT_SLOT(e, 6))(e, 2, &run->madeItem[0], &run->madeChannel[0]);
    run->made[1] = ((MakeSlot)ZT_SLOT(e, 6))(e, 2, &run->madeItem[1], &run->madeChannel[1]);
    run->found = ((GetSlot)ZT_SLOT(e, 5))(e, 2, &run->foundItem);
    run->set = ((SetSlot)ZT_SLOT(e, 7))(e, NULL, 0, sizes);
    run->setBadKind = ((SetSlot)ZT_SLOT(e, 7))(e, NULL, 5, sizes);

    run->before = ((AddSlot)ZT_SLOT(t, 8))(t, NULL, 1, turn, &run->beforeItem, &run->beforeChannel);
    run->after = ((AddSlot)ZT_SLOT(t, 9))(t, NULL, 0, NULL, &run->afterItem, NULL);
    run->reserved = ((NothingSlot)ZT_SLOT(t, 10))(t);

    run->first = ((AddSlot)ZT_SLOT(f, 11))(f, run->action, 3, place, &run->firstItem, NULL);
    run->last = ((AddSlot)ZT_SLOT(f, 12))(f, NULL, 1, NULL, &run->lastItem, NULL);

    return 1;
}
