/*
 * ztenvelope.h -- the envelope interfaces shared by the engine and plug-in
 * modules: an envelope's access object, the key access object that walks and
 * edits its keys, and the evaluation of a gradient stack.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Times are doubles in seconds. Key sides: 1 the in side, 2 the out side,
 * 3 both (where a setter allows it). Slope types are numbered 0 to 6:
 * manual, auto, linear in, linear out, flat, auto flat, stepped.
 */
#ifndef ZTENVELOPE_H
#define ZTENVELOPE_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_ENVELOPEACCESS "9CBB6D9D-00C5-51E3-9834-F9DC0253B086" /* on "env.access" */
#define ZT_GUID_KEYACCESS "09CBB4C8-2B99-5743-B94F-37B2FE181B32"      /* on "key.access" */
#define ZT_GUID_GRADIENTEVAL "957725A3-D6DE-5814-9BBF-FA3E0DD22BA8"   /* on "gradstack.eval" */

typedef struct IZtEnvelopeAccessTable
{
    ZT_COMMON_SLOTS;
    int32_t (*IsInt)(void* self);                                        /* 3: 1 for an integer envelope */
    ZTresult (*Keys)(void* self, void** keys);                           /* 4: a new key access object */
    ZTresult (*Value)(void* self, double time, double* value);           /* 5: ZTe_NOTAVAILABLE on integer */
    ZTresult (*IntValue)(void* self, double time, int32_t* value);       /* 6: ZTe_NOTAVAILABLE on float */
    int32_t (*Behavior)(void* self, int32_t side);                       /* 7: 1 pre, else post */
    ZTresult (*SetBehavior)(void* self, int32_t behavior, int32_t mask); /* 8: bit 0 pre, bit 1 post */
    ZTresult (*Clear)(void* self);                                       /* 9 */
} IZtEnvelopeAccessTable;

typedef struct IZtKeyAccessTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*First)(void* self);                                    /* 3 */
    ZTresult (*Last)(void* self);                                     /* 4 */
    ZTresult (*Next)(void* self);                                     /* 5 */
    ZTresult (*Prev)(void* self);                                     /* 6 */
    ZTresult (*Find)(void* self, double time, int32_t mode);          /* 7: 1 before, 2 after */
    ZTresult (*Time)(void* self, double* time);                       /* 8 */
    ZTresult (*GetBroken)(void* self, int32_t* types, int32_t* side); /* 9 */
    ZTresult (*Value)(void* self, double* value, int32_t side);       /* 10 */
    ZTresult (*IntValue)(void* self, int32_t* value, int32_t side);   /* 11 */
    ZTresult (*SlopeType)(void* self, int32_t* type, int32_t* manual, int32_t side);   /* 12 */
    ZTresult (*Slope)(void* self, double* slope, int32_t side);                        /* 13 */
    ZTresult (*Weight)(void* self, double* weight, int32_t side);                      /* 14 */
    ZTresult (*SetTime)(void* self, double time);                                      /* 15 */
    ZTresult (*SetValue)(void* self, double value, int32_t side);                      /* 16 */
    ZTresult (*SetIntValue)(void* self, int32_t value, int32_t side);                  /* 17 */
    ZTresult (*SetSlope)(void* self, double slope, int32_t side);                      /* 18 */
    ZTresult (*SetSlopeType)(void* self, int32_t type, int32_t side);                  /* 19 */
    ZTresult (*SetWeight)(void* self, double weight, int32_t automatic, int32_t side); /* 20 */
    ZTresult (*AddKey)(void* self, double time, double value);                         /* 21 */
    ZTresult (*AddIntKey)(void* self, double time, int32_t value);                     /* 22 */
    ZTresult (*Delete)(void* self);                                                    /* 23 */
} IZtKeyAccessTable;

typedef struct IZtGradientEvalTable
{
    ZT_COMMON_SLOTS;
    double (*Evaluate)(void* self, double input); /* 3 */
} IZtGradientEvalTable;

ZT_INTERFACE_POINTER(IZtEnvelopeAccess);
ZT_INTERFACE_POINTER(IZtKeyAccess);
ZT_INTERFACE_POINTER(IZtGradientEval);

ZT_CHECK_COMMON(IZtEnvelopeAccessTable);
ZT_CHECK_SLOT(IZtEnvelopeAccessTable, IsInt, 3);
ZT_CHECK_SLOT(IZtEnvelopeAccessTable, Keys, 4);
ZT_CHECK_SLOT(IZtEnvelopeAccessTable, Value, 5);
ZT_CHECK_SLOT(IZtEnvelopeAccessTable, IntValue, 6);
ZT_CHECK_SLOT(IZtEnvelopeAccessTable, Behavior, 7);
ZT_CHECK_SLOT(IZtEnvelopeAccessTable, SetBehavior, 8);
ZT_CHECK_SLOT(IZtEnvelopeAccessTable, Clear, 9);

ZT_CHECK_COMMON(IZtKeyAccessTable);
ZT_CHECK_SLOT(IZtKeyAccessTable, First, 3);
ZT_CHECK_SLOT(IZtKeyAccessTable, Last, 4);
ZT_CHECK_SLOT(IZtKeyAccessTable, Next, 5);
ZT_CHECK_SLOT(IZtKeyAccessTable, Prev, 6);
ZT_CHECK_SLOT(IZtKeyAccessTable, Find, 7);
ZT_CHECK_SLOT(IZtKeyAccessTable, Time, 8);
ZT_CHECK_SLOT(IZtKeyAccessTable, GetBroken, 9);
ZT_CHECK_SLOT(IZtKeyAccessTable, Value, 10);
ZT_CHECK_SLOT(IZtKeyAccessTable, IntValue, 11);
ZT_CHECK_SLOT(IZtKeyAccessTable, SlopeType, 12);
ZT_CHECK_SLOT(IZtKeyAccessTable, Slope, 13);
ZT_CHECK_SLOT(IZtKeyAccessTable, Weight, 14);
ZT_CHECK_SLOT(IZtKeyAccessTable, SetTime, 15);
ZT_CHECK_SLOT(IZtKeyAccessTable, SetValue, 16);
ZT_CHECK_SLOT(IZtKeyAccessTable, SetIntValue, 17);
ZT_CHECK_SLOT(IZtKeyAccessTable, SetSlope, 18);
ZT_CHECK_SLOT(IZtKeyAccessTable, SetSlopeType, 19);
ZT_CHECK_SLOT(IZtKeyAccessTable, SetWeight, 20);
ZT_CHECK_SLOT(IZtKeyAccessTable, AddKey, 21);
ZT_CHECK_SLOT(IZtKeyAccessTable, AddIntKey, 22);
ZT_CHECK_SLOT(IZtKeyAccessTable, Delete, 23);

ZT_CHECK_COMMON(IZtGradientEvalTable);
ZT_CHECK_SLOT(IZtGradientEvalTable, Evaluate, 3);

ZTCOM_EXTERN_C_END

#endif /* ZTENVELOPE_H */
