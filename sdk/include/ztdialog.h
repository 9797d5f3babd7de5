/*
 * ztdialog.h -- the standard dialog service of the "global" object, shared
 * by the engine and plug-in modules: progress monitors ("standard.monitor",
 * IZtMonitor of <ztcom.h>) and message objects shown in modal dialogs.
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 */
#ifndef ZTDIALOG_H
#define ZTDIALOG_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_STDDIALOGSERVICE "4C038204-1F3E-58DE-9811-9D1A4FD3DBBA" /* "stddialogservice", on "global" */

/* The code of a yes / yes to all / no / cancel question and its answers. */
#define ZT_MSG_YESNOALL ZT_RESULT(0x05000036)
#define ZT_MSG_YES ZTe_OK
#define ZT_MSG_YESTOALL ZT_RESULT(0x05000046)
#define ZT_MSG_NO ZT_RESULT(0x85000047)
#define ZT_MSG_NOTOALL ZT_RESULT(0x05000048)
#define ZT_MSG_CANCEL ZT_RESULT(0x85000049)

typedef struct IZtStdDialogServiceTable
{
    ZT_COMMON_SLOTS;
    ZtUnusedFn Slot3; /* 3 */
    /* 4: a progress monitor titled title (null: the executing command's user
     *    name); ZTe_NOTAVAILABLE when none can be had */
    ZTresult (*MonitorAllocate)(void* self, const char* title, void** out);
    ZTresult (*MonitorRelease)(void* self);              /* 5: closes the progress display */
    ZTresult (*MessageAllocate)(void* self, void** out); /* 6: a new message object */
    /* 7: shows the message in a modal dialog (title "@table@key@" is a
     *    message reference); answers the button pressed, or
     *    ZTeMSGDIALOG_INVALID */
    ZTresult (*MessageOpen)(void* self, void* message, const char* title, void* a, void* b);
} IZtStdDialogServiceTable;

ZT_INTERFACE_POINTER(IZtStdDialogService);

ZT_CHECK_COMMON(IZtStdDialogServiceTable);
ZT_CHECK_SLOT(IZtStdDialogServiceTable, Slot3, 3);
ZT_CHECK_SLOT(IZtStdDialogServiceTable, MonitorAllocate, 4);
ZT_CHECK_SLOT(IZtStdDialogServiceTable, MonitorRelease, 5);
ZT_CHECK_SLOT(IZtStdDialogServiceTable, MessageAllocate, 6);
ZT_CHECK_SLOT(IZtStdDialogServiceTable, MessageOpen, 7);
ZT_STATIC_ASSERT(sizeof(IZtStdDialogServiceTable) == ZT_SLOT_OFFSET(8), "std dialog service has 8 slots");

ZTCOM_EXTERN_C_END

#endif /* ZTDIALOG_H */
