// comp.h -- standard messages and dialogs: the message box that shows a
// command's result or a composed message, the debugging dialog, the global
// abort request and the screen colour picker.
//
// This is the headless form: nothing is shown. Each request is recorded
// (kind, title, help key, context, code, table, key, composed text and
// arguments) and answered as a headless box answers: message boxes
// ZTeMSGDIALOG_INVALID (or the answer set with CompSetStandardAnswer), the
// debugging dialog 0, the colour picker ZTe_FAILED. The records let the
// console and tests see what would have been shown:
//
//   CompStandardReset();
//   ... run something that reports ...
//   ASSERT_EQ(CompStandardCount(), 1);
//   EXPECT_STREQ(CompStandardAt(0)->key, "MissingReqArg");
//
// Requests come from the main thread; the abort request may be set and read
// from any thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <vantor/export.h>
#include <vantor/imsg.h>

// Kinds of recorded requests.
enum {
    COMPREQ_MESSAGE = 1,    // CompStandardMessage
    COMPREQ_COMPOSE = 2,    // CompStandardMessageCompose and its typed form
    COMPREQ_DIALOG = 3,     // CompStandardDialog
    COMPREQ_EYEDROPPER = 4, // CompStandardEyeDropper
    COMPREQ_MONITOR = 5,    // CompStandardMonitor (title)
    COMPREQ_STEP = 6,       // CompMonitorStep (number: the count)
    COMPREQ_RELEASE = 7,    // CompReleaseMonitor
};

// Most arguments a record keeps (the message tables' "%1" to "%9").
#define COMPREQ_MAX_ARGS 9

// One recorded request. Texts are copies owned by the record (null when
// not given); valid until CompStandardReset.
typedef struct CompRequest
{
    int32_t kind;
    ZTresult code; // the message's code (0 for dialogs and the colour picker)
    const char* title;
    const char* help;
    const char* context; // the disposition context
    const char* table;
    const char* key;
    uint32_t number;  // the numeric key, when key is null
    const char* text; // the composed text, or the dialog's text
    int32_t argCount;
    const char* args[COMPREQ_MAX_ARGS]; // the arguments as texts
    uint32_t flags;                     // the dialog's button set
} CompRequest;

VANTOR_EXTERN_C_BEGIN

// Shows a message object's message (its code and text) under a title (a
// text or a "@table@key@" reference) with a help key; context names where
// a remembered answer is kept.
VANTOR_API ZTresult CompStandardMessage(void* message, const char* title, const char* help,
                                        const char* context);
// Composes the message of (table, key or number) with the arguments as
// MsgCompose takes them and shows it. Texts from outside must go through
// the typed form.
VANTOR_API ZTresult CompStandardMessageCompose(const char* title, const char* help, ZTresult code,
                                               const char* table, const char* key, uint32_t number,
                                               const char* context, ...);
VANTOR_API ZTresult CompStandardMessageComposeTyped(const char* title, const char* help, ZTresult code,
                                                    const char* table, const char* key, uint32_t number,
                                                    const char* context, const MsgArg* args, int32_t count);
// The debugging dialog: prints its warning line; answers 0.
VANTOR_API int32_t CompStandardDialog(uint32_t buttons, const char* title, const char* text,
                                      const char* second);
// A screen colour as three bytes; ZTe_FAILED headless.
VANTOR_API ZTresult CompStandardEyeDropper(uint8_t* rgb);
// The global abort request; answers the value stored.
VANTOR_API int32_t CompSetGlobalAbort(int32_t value);
VANTOR_API int32_t CompIsGlobalAbortSet(void);

// A progress monitor with a title: headless, its opening, each step and its
// release are recorded, and every step answers 0 (go on).
VANTOR_API void* CompStandardMonitor(const char* title);
VANTOR_API int32_t CompMonitorStep(void* monitor, uint32_t count);
VANTOR_API void CompReleaseMonitor(void* monitor);

// --- Records --------------------------------------------------------------------------

VANTOR_API int32_t CompStandardCount(void);
// The record at an index (0 the oldest), or null.
VANTOR_API const CompRequest* CompStandardAt(int32_t index);
// Forgets every record and the set answer.
VANTOR_API void CompStandardReset(void);
// What the message boxes answer from now on (ZTeMSGDIALOG_INVALID at first).
VANTOR_API void CompSetStandardAnswer(ZTresult answer);

VANTOR_EXTERN_C_END
