/*
 * zttool.h -- the tool interfaces shared by the engine and plug-in modules:
 * the tool interface of tool servers, the attribute sequence through which a
 * tool writes its settings, the objects held by the tool vector packets
 * (falloff, element centre and axis, texture, path and particle generators),
 * the path step object of path walks and the block generator.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 *
 * Task codes are four-character codes (ZT_TOOLTASK_*); the tool pipe orders
 * its tools by the one-byte order string each tool answers.
 */
#ifndef ZTTOOL_H
#define ZTTOOL_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_TOOL "9A77CE79-3B9C-5F38-B1F2-C13A18D20737"        /* name "tool" */
#define ZT_GUID_ATTRSEQUENCE "4A3DD51A-9D52-5A8F-BA80-5FCECF321A7C" /* "attrSeq" objects */
#define ZT_GUID_FALLOFF "FBCC40F8-3340-56B7-BB38-A6CE692B7A40"
#define ZT_GUID_SYMMETRY "185F020B-8FEF-5847-A5F2-0E3C06A04686"
#define ZT_GUID_TOOLTEXTURE "D76BA9FB-2E9F-56B2-8438-276CD8E86AA2"
#define ZT_GUID_ELTCENTER "69C6C06B-DE99-566E-9EED-DA135ABBE0DE"
#define ZT_GUID_ELTAXIS "1785F40A-3244-560B-AD79-722E613A98A8"
#define ZT_GUID_PATHGENERATOR "6B9EA5C3-71A1-5CCA-ACBC-7FCC80086D9C"
#define ZT_GUID_PARTGENERATOR "FC938BA6-EF20-573B-9A02-DFCB57C9C346"
#define ZT_GUID_PATHSTEP "AFD73E60-40BC-5B6F-AD0D-26FD243EDCAF"
#define ZT_GUID_BLOCKGENERATOR "05BB649A-CDB9-5874-B7DE-612B109F7FB6"

/* Four-character codes, first character in the high byte. */
#ifndef ZT_ID4 /* also given by the engine's and the SDK's other headers */
#define ZT_ID4(a, b, c, d)                                                                                   \
    (((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) |       \
     (uint32_t)(uint8_t)(d))
#endif

#define ZT_TOOLTASK_ACTR ZT_ID4('A', 'C', 'T', 'R') /* actor */
#define ZT_TOOLTASK_WGHT ZT_ID4('W', 'G', 'H', 'T') /* weight (falloff) */
#define ZT_TOOLTASK_ACEN ZT_ID4('A', 'C', 'E', 'N') /* action centre */
#define ZT_TOOLTASK_SNAP ZT_ID4('S', 'N', 'A', 'P')
#define ZT_TOOLTASK_CONS ZT_ID4('C', 'O', 'N', 'S') /* constraint */
#define ZT_TOOLTASK_AXIS ZT_ID4('A', 'X', 'I', 'S')
#define ZT_TOOLTASK_SIDE ZT_ID4('S', 'I', 'D', 'E') /* symmetry */
#define ZT_TOOLTASK_PATH ZT_ID4('P', 'A', 'T', 'H') /* path generator */
#define ZT_TOOLTASK_PTCL ZT_ID4('P', 'T', 'C', 'L') /* particle generator */
#define ZT_TOOLTASK_PINK ZT_ID4('P', 'I', 'N', 'K') /* paint ink */
#define ZT_TOOLTASK_NOZL ZT_ID4('N', 'O', 'Z', 'L') /* paint nozzle */
#define ZT_TOOLTASK_BRSH ZT_ID4('B', 'R', 'S', 'H') /* brush */
#define ZT_TOOLTASK_EFFR ZT_ID4('E', 'F', 'F', 'R') /* effector */
#define ZT_TOOLTASK_CONT ZT_ID4('C', 'O', 'N', 'T') /* content */
#define ZT_TOOLTASK_POST ZT_ID4('P', 'O', 'S', 'T')

/* ---- tool: every instance of a server of class "tool" ------------------- */

typedef struct IZtToolTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reset)(void* self);                       /* 3 */
    ZTresult (*Evaluate)(void* self, void* vectorStack); /* 4: a "vec.stack" object */
    void* (*VectorType)(void* self);                     /* 5: kept by the tool, no new reference */
    const char* (*Order)(void* self);                    /* 6 */
    uint32_t (*Task)(void* self);                        /* 7 */
    ZTresult (*Sequence)(void* self, void* sequence);    /* 8: ZTe_NOTIMPL when the tool has none */
    int32_t (*TaskAsAttr)(void* self, uint32_t task);    /* 9: bit 0: the task's tools are attributes */
} IZtToolTable;

ZT_INTERFACE_POINTER(IZtTool);

ZT_CHECK_COMMON(IZtToolTable);
ZT_CHECK_SLOT(IZtToolTable, Reset, 3);
ZT_CHECK_SLOT(IZtToolTable, Evaluate, 4);
ZT_CHECK_SLOT(IZtToolTable, VectorType, 5);
ZT_CHECK_SLOT(IZtToolTable, Order, 6);
ZT_CHECK_SLOT(IZtToolTable, Task, 7);
ZT_CHECK_SLOT(IZtToolTable, Sequence, 8);
ZT_CHECK_SLOT(IZtToolTable, TaskAsAttr, 9);
ZT_STATIC_ASSERT(sizeof(IZtToolTable) == ZT_SLOT_OFFSET(10), "tool has 10 slots");

/* ---- attrSeq: a tool writes its settings in its own order --------------- */

/* Each slot appends one named setting; 0, or ZTe_NOACCESS when it cannot be
 * written. Slot 6 takes a value object and writes its raw text. */
typedef struct IZtAttrSequenceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Integer)(void* self, const char* name, int32_t value); /* 3 */
    ZTresult (*Float)(void* self, const char* name, double value);    /* 4 */
    ZTresult (*String)(void* self, const char* name, const char* text); /* 5 */
    ZTresult (*Value)(void* self, const char* name, void* value);     /* 6 */
} IZtAttrSequenceTable;

ZT_INTERFACE_POINTER(IZtAttrSequence);

ZT_CHECK_COMMON(IZtAttrSequenceTable);
ZT_CHECK_SLOT(IZtAttrSequenceTable, Integer, 3);
ZT_CHECK_SLOT(IZtAttrSequenceTable, Float, 4);
ZT_CHECK_SLOT(IZtAttrSequenceTable, String, 5);
ZT_CHECK_SLOT(IZtAttrSequenceTable, Value, 6);
ZT_STATIC_ASSERT(sizeof(IZtAttrSequenceTable) == ZT_SLOT_OFFSET(7), "attribute sequence has 7 slots");

/* ---- objects of the tool vector packets ---------------------------------- */

typedef struct IZtFalloffTable
{
    ZT_COMMON_SLOTS;
    /* 3: the weight at a position (three doubles) of an element. */
    double (*Weight)(void* self, const double* position, void* vertex, void* polygon);
    /* 4: the weight at a point of the screen of a view. */
    double (*ScreenWeight)(void* self, void* view, double x, double y);
} IZtFalloffTable;

ZT_INTERFACE_POINTER(IZtFalloff);

ZT_CHECK_COMMON(IZtFalloffTable);
ZT_CHECK_SLOT(IZtFalloffTable, Weight, 3);
ZT_CHECK_SLOT(IZtFalloffTable, ScreenWeight, 4);
ZT_STATIC_ASSERT(sizeof(IZtFalloffTable) == ZT_SLOT_OFFSET(5), "falloff has 5 slots");

/* Texture, element centre and element axis: one operation each; the
 * defaults answer ZTe_NOTIMPL. */
typedef struct IZtToolTextureTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Value)(void* self, void* context, const double* position, float* out); /* 3 */
} IZtToolTextureTable;

typedef struct IZtElementCenterTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Center)(void* self, void* element, double* center); /* 3: three doubles */
} IZtElementCenterTable;

typedef struct IZtElementAxisTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Axis)(void* self, void* element, double* matrix); /* 3: 3 by 3 doubles */
} IZtElementAxisTable;

ZT_CHECK_COMMON(IZtToolTextureTable);
ZT_CHECK_SLOT(IZtToolTextureTable, Value, 3);
ZT_CHECK_COMMON(IZtElementCenterTable);
ZT_CHECK_SLOT(IZtElementCenterTable, Center, 3);
ZT_CHECK_COMMON(IZtElementAxisTable);
ZT_CHECK_SLOT(IZtElementAxisTable, Axis, 3);

/* A path generator: a curve by a parameter. Walk calls the path step object
 * once per sample between the parameters from and to. */
typedef struct IZtPathGeneratorTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Position)(void* self, void* context, double t, double* position); /* 3 */
    double (*Length)(void* self, void* context);                                  /* 4 */
    ZTresult (*Tangent)(void* self, void* context, double t, double* tangent);   /* 5 */
    int32_t (*Flags)(void* self, void* context);                                  /* 6 */
    int32_t (*Closed)(void* self, void* context);                                 /* 7 */
    ZTresult (*Frame)(void* self, void* context, double t, double* matrix);      /* 8 */
    int32_t (*SegmentCount)(void* self, void* context);                           /* 9 */
    ZTresult (*Segment)(void* self, void* context, int32_t index, double* range); /* 10 */
    ZTresult (*Walk)(void* self, void* context, void* step, double size, double from, double to); /* 11 */
} IZtPathGeneratorTable;

ZT_INTERFACE_POINTER(IZtPathGenerator);

ZT_CHECK_COMMON(IZtPathGeneratorTable);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Position, 3);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Length, 4);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Tangent, 5);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Flags, 6);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Closed, 7);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Frame, 8);
ZT_CHECK_SLOT(IZtPathGeneratorTable, SegmentCount, 9);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Segment, 10);
ZT_CHECK_SLOT(IZtPathGeneratorTable, Walk, 11);
ZT_STATIC_ASSERT(sizeof(IZtPathGeneratorTable) == ZT_SLOT_OFFSET(12), "path generator has 12 slots");

typedef struct IZtPartGeneratorTable
{
    ZT_COMMON_SLOTS;
    int32_t (*Count)(void* self, void* context);                                  /* 3 */
    ZTresult (*Position)(void* self, void* context, int32_t index, double* out); /* 4 */
    ZTresult (*Frame)(void* self, void* context, int32_t index, double* matrix); /* 5 */
    ZTresult (*Data)(void* self, void* context, int32_t index, void* out);       /* 6 */
} IZtPartGeneratorTable;

ZT_CHECK_COMMON(IZtPartGeneratorTable);
ZT_CHECK_SLOT(IZtPartGeneratorTable, Count, 3);
ZT_CHECK_SLOT(IZtPartGeneratorTable, Data, 6);
ZT_STATIC_ASSERT(sizeof(IZtPartGeneratorTable) == ZT_SLOT_OFFSET(7), "particle generator has 7 slots");

/* ---- path step ("def.pathwalk") and block generator ("def.baggenerator") - */

typedef struct IZtPathStepTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reset)(void* self);                                  /* 3: the count back to 0 */
    ZTresult (*Step)(void* self, double t, const double* position); /* 4: one sample */
    ZTresult (*Finish)(void* self);                                 /* 5 */
} IZtPathStepTable;

ZT_INTERFACE_POINTER(IZtPathStep);

ZT_CHECK_COMMON(IZtPathStepTable);
ZT_CHECK_SLOT(IZtPathStepTable, Reset, 3);
ZT_CHECK_SLOT(IZtPathStepTable, Step, 4);
ZT_CHECK_SLOT(IZtPathStepTable, Finish, 5);
ZT_STATIC_ASSERT(sizeof(IZtPathStepTable) == ZT_SLOT_OFFSET(6), "path step has 6 slots");

typedef struct IZtBlockGeneratorTable
{
    ZT_COMMON_SLOTS;
    /* 3: a new zero-filled block (copied into buffer when given); null on
     *    failure. */
    void* (*Make)(void* self, void* unused, void* buffer);
    ZTresult (*Free)(void* self, void* block); /* 4: null is ignored */
} IZtBlockGeneratorTable;

ZT_INTERFACE_POINTER(IZtBlockGenerator);

ZT_CHECK_COMMON(IZtBlockGeneratorTable);
ZT_CHECK_SLOT(IZtBlockGeneratorTable, Make, 3);
ZT_CHECK_SLOT(IZtBlockGeneratorTable, Free, 4);
ZT_STATIC_ASSERT(sizeof(IZtBlockGeneratorTable) == ZT_SLOT_OFFSET(5), "block generator has 5 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTTOOL_H */
