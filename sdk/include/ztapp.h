/* ztapp.h -- the interfaces between a host program and the engine: the
 * application client a host offers (name, version, boot flags and the
 * optional answers of its configuration) and the application run interface
 * of the engine's global object.
 *
 * Operations a client does not provide answer ZTe_NOTIMPL; the engine then
 * uses its own default. Texts handed out stay owned by the client. */
#ifndef ZTAPP_H
#define ZTAPP_H

#include "ztcom.h"

#define ZT_GUID_APPLICATIONCLIENT "87A29801-CA47-5782-9A21-8678F3E957BF"
#define ZT_GUID_APPLICATIONRUN "CE73C0CB-E4DB-5816-B26E-700050D5E601"

typedef struct IZtApplicationClientTable
{
    ZT_COMMON_SLOTS;
    uint32_t (*Flags)(void* self);                                     /* 3: boot flags */
    ZTresult (*Name)(void* self, const char** name);                   /* 4 */
    int32_t (*Version)(void* self);                                    /* 5 */
    ZTresult (*ConfigName)(void* self, const char** name);             /* 6: ZTe_FALSE: no name */
    ZTresult (*ConfigVersion)(void* self, const char** version);       /* 7 */
    ZTresult (*Reserved8)(void* self);                                 /* 8 */
    ZTresult (*Reserved9)(void* self, int32_t* value);                 /* 9 */
    ZTresult (*Message)(void* self, void* message);                    /* 10 */
    ZTresult (*DefaultSceneFormat)(void* self, const char** name);     /* 11 */
    ZTresult (*IconResource)(void* self, int32_t* value);              /* 12 */
    ZTresult (*TitleFormat)(void* self, int32_t index, const char** format); /* 13 */
    ZTresult (*PathAlias)(void* self, const char** name, const char** path); /* 14 */
    ZTresult (*Reserved15)(void* self);                                /* 15 */
} IZtApplicationClientTable;

ZT_CHECK_COMMON(IZtApplicationClientTable);
ZT_CHECK_SLOT(IZtApplicationClientTable, Flags, 3);
ZT_CHECK_SLOT(IZtApplicationClientTable, Name, 4);
ZT_CHECK_SLOT(IZtApplicationClientTable, DefaultSceneFormat, 11);
ZT_CHECK_SLOT(IZtApplicationClientTable, PathAlias, 14);
ZT_STATIC_ASSERT(sizeof(IZtApplicationClientTable) == ZT_SLOT_OFFSET(16), "application client has 16 slots");

/* The application run interface: Run never returns; it ends the process. */
typedef struct IZtApplicationRunTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Reserved3)(void* self); /* 3: ZTe_NOTIMPL */
    ZTresult (*Run)(void* self);       /* 4 */
} IZtApplicationRunTable;

ZT_CHECK_COMMON(IZtApplicationRunTable);
ZT_CHECK_SLOT(IZtApplicationRunTable, Run, 4);
ZT_STATIC_ASSERT(sizeof(IZtApplicationRunTable) == ZT_SLOT_OFFSET(5), "application run has 5 slots");

ZT_INTERFACE_POINTER(IZtApplicationClient);
ZT_INTERFACE_POINTER(IZtApplicationRun);

#endif
