// value.h -- value objects: raw values carried into other libraries and
// plug-ins as objects of the object model.
//
// The object type "exo" wraps one raw value of a value type and carries
// IZtValue, IZtValueStep, IZtValueStream, IZtValueRawText and IZtValueText
// (<ztcom.h>). Vector values also answer IZtValueArray ("vector.ro",
// "vector.rw"), matrices IZtMatrix ("matrix3.ro" ... "matrix4.rw") and
// pointer values IZtValuePointer ("exo.pointer"). The global service
// "valueservice" on "global" creates values by type name.
//
// Value objects carry no lock: an object is used by one thread at a time.
#pragma once

#include <stdint.h>

#include <sollum/exotype.h>
#include <sollum/export.h>

// Flags of ExoWrapValue.
enum {
    EXOWRAP_WRITABLE = 1,
    EXOWRAP_OWNED = 2, // the object frees the value through the type on its last release
};

// The function record of a pointer type (names beginning with '&').
typedef struct ExoPointerFuncs
{
    // The object that the text names.
    void* (*decode)(const char* text);
    // Writes the text of a pointer into the record's buffer.
    void (*encode)(void* pointer, ExoTextBuf* text);
    // An object (interface pointer with its own reference) for the pointer;
    // null when the type offers no IZtValuePointer.
    void* (*object)(void* pointer, void* client);
    void* client;
} ExoPointerFuncs;

SOLLUM_EXTERN_C_BEGIN

// A new "exo" object (its IZtValue interface) over the caller's raw value:
// writable when the flag is non-zero, never owned. Null when it cannot be
// made (the failure passes on to the caller's frame).
SOLLUM_API void* ExoValueToExport(ExoType* type, void* value, int writable);
// The value object of a raw value: the type's own object (EXOOP_OBJECT) or
// an "exo" object with the flags (EXOWRAP_*).
SOLLUM_API void* ExoWrapValue(ExoType* type, void* value, int flags);

// Defines a pointer type: the name must begin with '&' (otherwise
// ZTe_INVALIDARG is raised and -1 answered); the function record is copied.
// Answers the type code, 0 when the name is taken.
SOLLUM_API int32_t ExoPointerDefine(const char* name, void* (*decode)(const char*),
                                    void (*encode)(void*, ExoTextBuf*), void* (*object)(void*, void*),
                                    void* client);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus
#include <ztcom.h>

// Fills the value slots of a value kind's interface table from its functions,
// in slot order. The common slots are left as they are: adding the interface
// fills them, and a restart of the kind's module must keep them.
inline void ValueTableFill(IZtValueTable* table, decltype(IZtValueTable::Clone) clone,
                           decltype(IZtValueTable::Copy) copy, decltype(IZtValueTable::Compare) compare,
                           decltype(IZtValueTable::Type) type, decltype(IZtValueTable::GetInt) getInt,
                           decltype(IZtValueTable::SetInt) setInt, decltype(IZtValueTable::GetFlt) getFlt,
                           decltype(IZtValueTable::SetFlt) setFlt,
                           decltype(IZtValueTable::GetString) getString,
                           decltype(IZtValueTable::SetString) setString,
                           decltype(IZtValueTable::RawValue) rawValue)
{
    table->Clone = clone;
    table->Copy = copy;
    table->Compare = compare;
    table->Type = type;
    table->GetInt = getInt;
    table->SetInt = setInt;
    table->GetFlt = getFlt;
    table->SetFlt = setFlt;
    table->GetString = getString;
    table->SetString = setString;
    table->RawValue = rawValue;
}
#endif
