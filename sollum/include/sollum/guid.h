// guid.h -- the GUID registry: one record per distinct GUID value, reachable
// from any number of names (plain words such as "threadservice", or the
// GUID's own text), with optional classes.
//
// A record's address is the GUID pointer that the lookups hand out: the
// record starts with the 16-byte GUID. The registry lives from the object
// model's first start to its last stop (XCOMStartup, XCOMShutdown); names and
// records are never removed while it lives. Names are registered by module
// start functions on the main thread; other threads only look names up.
#pragma once

#include <ztcom.h>

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (digits of either case) into
// out; anything after the 36th character is not examined. Null when text is
// null or does not parse (out may then hold part of the value).
SOLLUM_API ZtGUID* GUIDDecode(ZtGUID* out, const char* text);
// Registers name for the GUID written in text and returns its record. A name
// already registered keeps its first GUID (text is then not examined). Null
// when text does not parse.
SOLLUM_API const ZtGUID* GUIDSetAlias(const char* name, const char* text);
// The record of a registered name; an unknown GUID text is registered under
// itself on first use. Logs "GUID lookup failed:" and answers null otherwise.
SOLLUM_API const ZtGUID* GUIDLookup(const char* nameOrText);
// The GUID's text form (upper-case digits), registered under itself if needed.
SOLLUM_API const char* GUIDGetString(const ZtGUID* guid);
// The GUID's shortest name, aliases included (the earliest on a tie).
SOLLUM_API const char* GUIDGetName(const ZtGUID* guid);
// The registry's record for a GUID value given by any pointer.
SOLLUM_API const ZtGUID* GUIDCannonical(const ZtGUID* guid);
// GUID order: null first; Data1, Data2, Data3 and Data4 byte by byte,
// unsigned. Answers -1, 0 or 1.
SOLLUM_API int GUIDCompare(const ZtGUID* a, const ZtGUID* b);
// Makes the GUIDs named name and className members of className's class.
SOLLUM_API void GUIDSetClass(const char* name, const char* className);
SOLLUM_API const ZtGUID* GUIDClass(const char* name);
SOLLUM_API const ZtGUID* GUIDClassPtr(const ZtGUID* guid);
// The shortest name among all members of the GUID's class; null when the
// GUID has no class or is unknown.
SOLLUM_API const char* GUIDClassName(const ZtGUID* guid);
// A new random GUID (version 4, variant bits 10), registered under its text.
SOLLUM_API const ZtGUID* GUIDGenerate(void);

SOLLUM_EXTERN_C_END
