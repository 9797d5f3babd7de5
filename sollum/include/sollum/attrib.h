// attrib.h -- attributes: indexed lists of named, typed values on any object
// (IZtAttributes), dynamic attribute lists and value arrays.
//
// Every helper comes in two forms: the object form (AttribCount, ...) asks
// an object for IZtAttributes, works and releases it, answering a neutral
// result when the object has none; the interface form (AttribIDCount, ...)
// takes the interface itself. Base types: 1 integer, 2 number (double),
// 3 string, 0 object (reached through the attribute's value object).
//
// The helpers that open checkpoint frames pass failures on to the caller's
// frame; the failure results given here are answered only with no frame
// open. DynAttrAddAttribute answers a result code.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <ztresult.h>

#include <sollum/exotype.h>
#include <sollum/export.h>
#include <sollum/ord.h>
#include <sollum/texthint.h>

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API int AttribCount(void* object);
SOLLUM_API int AttribIDCount(IZtAttributes* attributes);
// Null when the slot fails.
SOLLUM_API const char* AttribName(void* object, int index);
SOLLUM_API const char* AttribIDName(IZtAttributes* attributes, int index);
// -1 when there is no such name.
SOLLUM_API int AttribLookup(void* object, const char* name);
SOLLUM_API int AttribIDLookup(IZtAttributes* attributes, const char* name);
SOLLUM_API int AttribType(void* object, int index);
SOLLUM_API int AttribIDType(IZtAttributes* attributes, int index);
SOLLUM_API const char* AttribTypeName(void* object, int index);
SOLLUM_API const char* AttribIDTypeName(IZtAttributes* attributes, int index);
SOLLUM_API const TextHint* AttribHints(void* object, int index);
SOLLUM_API const TextHint* AttribIDHints(IZtAttributes* attributes, int index);
// The value type of the attribute's type name, or null.
SOLLUM_API ExoType* AttribExoType(void* object, int index);
SOLLUM_API ExoType* AttribIDExoType(IZtAttributes* attributes, int index);

// By base type into out: an int32_t, a double, or an ExoTextBuf for
// strings. AttribIDGet answers 1 when the get succeeded; AttribGet 1 once it
// was asked. Object attributes answer 0.
SOLLUM_API int AttribGet(void* object, int index, void* out);
SOLLUM_API int AttribIDGet(IZtAttributes* attributes, int index, void* out);
// From raw storage (int32_t, double, text, or a raw value of the
// attribute's type for object attributes); a failing slot raises.
SOLLUM_API int AttribSet(void* object, int index, const void* raw);
SOLLUM_API int AttribIDSet(IZtAttributes* attributes, int index, const void* raw);
// The order of the given value against the attribute's: -1, 0 or 1; -1 also
// when there is no interface or on failure.
SOLLUM_API int AttribCompare(void* object, int index, const void* raw);
SOLLUM_API int AttribIDCompare(IZtAttributes* attributes, int index, const void* raw);
// 1 and the attribute's value object (IZtValue) when slot 9 gave one.
SOLLUM_API int AttribValueID(void* object, int index, void** out, int writable);
SOLLUM_API int AttribIDValueID(IZtAttributes* attributes, int index, void** out, int writable);
// A value object for the attribute: its own, or an "attr.wrap" object that
// pulls the attribute before reading and pushes it after changing.
SOLLUM_API void* AttribWrapValue(void* object, int index, int writable);
SOLLUM_API void* AttribIDWrapValue(IZtAttributes* attributes, int index, int writable);
// The display text of the attribute; the length written (0: none).
SOLLUM_API int AttribEncode(void* object, int index, char* buffer, int length);
SOLLUM_API int AttribIDEncode(IZtAttributes* attributes, int index, char* buffer, int length);
// The display text (when asked and offered), else the raw text of a value
// object; 1 when a text was written.
SOLLUM_API int ValueObjEncode(void* value, int display, char* buffer, int length);

// Copies the attributes of source that destination has under the same name
// and type name: 2 all copied (same counts), 1 some (or not all with the
// same counts), 0 none with different counts, -1 on failure.
SOLLUM_API int AttribCopyAll(void* destination, void* source);

// A new empty "dynattributes" sub-object of outer (its IZtAttributes).
SOLLUM_API void* DynAttrSubAlloc(void* outer);
// Adds an attribute (index out): 0; for a present name 0 with the same type
// name and ZTe_FAILED with another (the index is the present one's);
// ZTe_NOTFOUND for an unknown type.
SOLLUM_API ZTresult DynAttrAddAttribute(void* dynamic, const char* name, const char* typeName, int* index);
// Makes the list the names and types of another attribute set (fresh
// values); 1, or 0 on failure.
SOLLUM_API int DynAttrMimic(void* dynamic, void* attributes);

// A new "ordvaluearray" (IZtValueArray) over the values in array, which
// moves into it (the array is left empty; null gives an empty one).
SOLLUM_API void* ValueArrayFromOrd(const char* typeName, OrdArray* array);

SOLLUM_EXTERN_C_END
