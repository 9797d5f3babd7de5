/*
 * ztview.h -- the 3D view interfaces shared by the engine and plug-in
 * modules: stroke drawing (the "stroke.draw" object a view hands to items),
 * the interface an item implements to draw itself and its handles in 3D
 * views, and the channel user-interface rules of an item or texture type.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Colours are three doubles; positions three doubles. Operations the views
 * have not named yet are SlotN placeholders with the argument count they
 * take.
 */
#ifndef ZTVIEW_H
#define ZTVIEW_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_STROKEDRAW "84569D4A-AD54-50B0-9B2B-82672124E5AA" /* "stroke.draw" */
#define ZT_GUID_VIEWITEM3D "60B508B7-DE5E-5362-84DF-749975185AF9" /* no name */
#define ZT_GUID_CHANNELUI "C3EF3788-6056-54BD-835E-0D94A75A6757"  /* no name */

/* Stroke types of the begin operations. */
#define ZT_STROKE_POINTS 1
#define ZT_STROKE_LINES 2
#define ZT_STROKE_LINE_STRIP 3
/* Point flags of StrokePoint. */
#define ZT_STROKE_RELATIVE 1u /* relative to the previous point */
#define ZT_STROKE_SCREEN 2u   /* scaled by 20 over the view scale */

/* ---- stroke.draw ------------------------------------------------------------ */

typedef struct IZtStrokeDrawTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Begin)(void* self, int32_t type, const double* colour, double alpha); /* 3 */
    ZTresult (*BeginWithWidth)(void* self, int32_t type, const double* colour, double alpha,
                               double width); /* 4 */
    ZTresult (*BeginWithDash)(void* self, int32_t type, const double* colour, double alpha, double width,
                              int32_t dash);                                             /* 5 */
    ZTresult (*StrokePoint)(void* self, const double* position, uint32_t flags);         /* 6 */
    ZTresult (*StrokePointXYZ)(void* self, double x, double y, double z);                /* 7 */
    ZTresult (*Texture)(void* self, void* image, double u, double v);                    /* 8 */
    ZTresult (*Text)(void* self, const char* text, int32_t justify, double h, double v); /* 9 */
    ZTresult (*PushTransform)(void* self, const double* offset, const double* matrix);   /* 10 */
    ZTresult (*PopTransform)(void* self);                                                /* 11 */
    ZTresult (*Part)(void* self, int32_t part);                                          /* 12 */
} IZtStrokeDrawTable;

/* ---- Implemented by plug-ins ----------------------------------------------------- */

/* An item that draws itself in 3D views and offers handles. */
typedef struct IZtViewItem3DTable
{
    ZT_COMMON_SLOTS;
    /* 3: channels is a channel-read object, stroke a stroke.draw object */
    ZTresult (*DrawItem)(void* self, void* channels, void* stroke, int32_t flags, const double* colour);
    ZTresult (*Slot4)(void* self, void* channels, void* stroke, int32_t flags); /* 4 */
    ZTresult (*Slot5)(void* self, void* channels, void* stroke, int32_t flags); /* 5 */
    ZTresult (*CountHandles)(void* self, int32_t* count);                       /* 6 */
    /* 7: kind, minimum and maximum, a record of four doubles, a vector of three */
    ZTresult (*DescribeHandle)(void* self, int32_t index, int32_t* kind, double* minimum, double* maximum,
                               double* record, double* vector);
    ZTresult (*HandleChannel)(void* self, int32_t index, int32_t* channel);                       /* 8 */
    ZTresult (*HandleValueToPosition)(void* self, int32_t index, double value, double* position); /* 9 */
    ZTresult (*HandlePositionToValue)(void* self, int32_t index, const double* position,
                                      double* value); /* 10 */
} IZtViewItem3DTable;

/* The rules a type gives the channel panels: when a channel is enabled and
 * which channels it depends on. */
typedef struct IZtChannelUITable
{
    ZT_COMMON_SLOTS;
    /* 3: ZTe_OK when the channel is enabled; a message object may say why not */
    ZTresult (*Enabled)(void* self, const char* channel, void* message, void* item, void* channels);
    ZTresult (*DependencyCount)(void* self, const char* channel, uint32_t* count); /* 4 */
    ZTresult (*DependencyByIndex)(void* self, const char* channel, uint32_t index, const char** itemType,
                                  const char** dependsOn);    /* 5 */
    ZTresult (*Slot6)(void* self, void* a, void* b, void* c); /* 6 */
    ZTresult (*Slot7)(void* self, void* a);                   /* 7 */
    ZTresult (*Slot8)(void* self, void* a);                   /* 8 */
    ZTresult (*Slot9)(void* self, void* a);                   /* 9 */
} IZtChannelUITable;

ZT_INTERFACE_POINTER(IZtStrokeDraw);
ZT_INTERFACE_POINTER(IZtViewItem3D);
ZT_INTERFACE_POINTER(IZtChannelUI);

ZT_CHECK_COMMON(IZtStrokeDrawTable);
ZT_CHECK_SLOT(IZtStrokeDrawTable, Begin, 3);
ZT_CHECK_SLOT(IZtStrokeDrawTable, BeginWithWidth, 4);
ZT_CHECK_SLOT(IZtStrokeDrawTable, BeginWithDash, 5);
ZT_CHECK_SLOT(IZtStrokeDrawTable, StrokePoint, 6);
ZT_CHECK_SLOT(IZtStrokeDrawTable, StrokePointXYZ, 7);
ZT_CHECK_SLOT(IZtStrokeDrawTable, Texture, 8);
ZT_CHECK_SLOT(IZtStrokeDrawTable, Text, 9);
ZT_CHECK_SLOT(IZtStrokeDrawTable, PushTransform, 10);
ZT_CHECK_SLOT(IZtStrokeDrawTable, PopTransform, 11);
ZT_CHECK_SLOT(IZtStrokeDrawTable, Part, 12);
ZT_STATIC_ASSERT(sizeof(IZtStrokeDrawTable) == ZT_SLOT_OFFSET(13), "stroke draw has 13 slots");
ZT_CHECK_COMMON(IZtViewItem3DTable);
ZT_CHECK_SLOT(IZtViewItem3DTable, DrawItem, 3);
ZT_CHECK_SLOT(IZtViewItem3DTable, Slot4, 4);
ZT_CHECK_SLOT(IZtViewItem3DTable, Slot5, 5);
ZT_CHECK_SLOT(IZtViewItem3DTable, CountHandles, 6);
ZT_CHECK_SLOT(IZtViewItem3DTable, DescribeHandle, 7);
ZT_CHECK_SLOT(IZtViewItem3DTable, HandleChannel, 8);
ZT_CHECK_SLOT(IZtViewItem3DTable, HandleValueToPosition, 9);
ZT_CHECK_SLOT(IZtViewItem3DTable, HandlePositionToValue, 10);
ZT_STATIC_ASSERT(sizeof(IZtViewItem3DTable) == ZT_SLOT_OFFSET(11), "3D view item has 11 slots");
ZT_CHECK_COMMON(IZtChannelUITable);
ZT_CHECK_SLOT(IZtChannelUITable, Enabled, 3);
ZT_CHECK_SLOT(IZtChannelUITable, DependencyCount, 4);
ZT_CHECK_SLOT(IZtChannelUITable, DependencyByIndex, 5);
ZT_CHECK_SLOT(IZtChannelUITable, Slot6, 6);
ZT_CHECK_SLOT(IZtChannelUITable, Slot7, 7);
ZT_CHECK_SLOT(IZtChannelUITable, Slot8, 8);
ZT_CHECK_SLOT(IZtChannelUITable, Slot9, 9);
ZT_STATIC_ASSERT(sizeof(IZtChannelUITable) == ZT_SLOT_OFFSET(10), "channel UI has 10 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTVIEW_H */
