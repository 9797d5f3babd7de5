// imsgobject.h -- message objects: one user-facing message (a result code,
// the table and key it came from, its composed text) as an object of the
// object model with the "message" interface of <ztmessage.h>.
//
// Objects are of type "message.internal", defined by MsgTableStartup. The
// caller of a creating function owns one reference:
//
//   void* m = MsgObjectAllocate();               // the "message" interface
//   ...arm its release (XObjectRelease) on the current frame...
//   MsgObjIDSetMessage(m, "files", nullptr, 12); // "Saved %1 items to %2"
//   MsgObjIDSetArgumentInt(m, 1, count);
//   MsgObjIDSetArgumentString(m, 2, path);
//
// The MsgObj forms take any object, ask it for its "message" interface and
// call the slot; an object without one answers ZTe_NOINTERFACE (or null).
// The MsgObjID forms take the "message" interface itself. Texts answered
// belong to the object and stay valid while it lives and is not changed.
// Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztmessage.h>
#include <ztresult.h>

#include <vantor/export.h>

VANTOR_EXTERN_C_BEGIN

// A new message object's "message" interface (code 0, no text, table or
// key); null when memory runs out or the message module is not running.
VANTOR_API void* MsgObjectAllocate(void);
// The same, made as a sub-object of master: queries for interfaces it lacks
// go to the master.
VANTOR_API void* MsgObjectSubAllocate(void* master);

VANTOR_API ZTresult MsgObjCode(void* object);
VANTOR_API ZTresult MsgObjSetCode(void* object, ZTresult code);
VANTOR_API ZTresult MsgObjSetMessage(void* object, const char* table, const char* key, uint32_t number);
VANTOR_API ZTresult MsgObjSetArgumentInt(void* object, int32_t argument, int32_t value);
VANTOR_API ZTresult MsgObjSetArgumentFloat(void* object, int32_t argument, double value);
VANTOR_API ZTresult MsgObjSetArgumentString(void* object, int32_t argument, const char* text);
VANTOR_API ZTresult MsgObjSetArgumentObject(void* object, int32_t argument, void* value);
VANTOR_API ZTresult MsgObjReset(void* object);
// Null when the object has no "message" interface or no table (key).
VANTOR_API const char* MsgObjTable(void* object);
VANTOR_API const char* MsgObjIdent(void* object);

VANTOR_API ZTresult MsgObjIDCode(void* message);
VANTOR_API ZTresult MsgObjIDSetCode(void* message, ZTresult code);
VANTOR_API ZTresult MsgObjIDSetMessage(void* message, const char* table, const char* key, uint32_t number);
VANTOR_API ZTresult MsgObjIDSetArgumentInt(void* message, int32_t argument, int32_t value);
VANTOR_API ZTresult MsgObjIDSetArgumentFloat(void* message, int32_t argument, double value);
VANTOR_API ZTresult MsgObjIDSetArgumentString(void* message, int32_t argument, const char* text);
VANTOR_API ZTresult MsgObjIDSetArgumentObject(void* message, int32_t argument, void* value);
VANTOR_API ZTresult MsgObjIDReset(void* message);
VANTOR_API const char* MsgObjIDTable(void* message);
VANTOR_API const char* MsgObjIDIdent(void* message);

// The text of an object's message through *text (null when it has none):
// 0, or the failure code. The log decodes message objects with it.
VANTOR_API ZTresult MsgObjGetMessage(void* object, const char** text);
// The text, or null.
VANTOR_API const char* MsgObjMessage(void* object);
VANTOR_API const char* MsgObjIDMessage(void* message);
// A new message object with the same code and a copy of the text (no table,
// no key), or null.
VANTOR_API void* MsgObjDuplicate(void* object);
VANTOR_API void* MsgObjIDDuplicate(void* message);
// Replaces the text by a copy of text; code, table and key stay.
VANTOR_API ZTresult MsgObjIDSetMessageDirect(void* message, const char* text);

VANTOR_EXTERN_C_END
