// imageattr.h -- named, typed values carried by images (".FileFormat" and
// whatever loaders and producers record), read and added on any image
// through its IZtAttributes interface and its writing interface.
//
// Values of the three base types are handled: integer (int), float
// (double) and string (text); attributes of other types are added and
// found, but their values are neither set nor read here.
#pragma once

#include <sollum/export.h>

// Room of the text buffer that ImageFindAttribute reads strings into.
#define IMAGE_ATTR_TEXT 256

SOLLUM_EXTERN_C_BEGIN

// Adds (or finds) the attribute through the image's first writing interface
// (IZtIndexImageWrite, the writable layered interface, IZtImageWrite) and
// sets it from value: an int*, a double* or a text, by the attribute's base
// type. A name already present keeps its entry, index and type. Answers the
// index, or -1 when value is null (nothing done) or any step fails.
SOLLUM_API int ImageAddAttribute(void* image, const char* name, const char* typeName, const void* value);
// Answers the attribute's index and stores its value in out (an int*, a
// double*, or a const char** set to the calling thread's text buffer of
// IMAGE_ATTR_TEXT bytes, valid until that thread's next string read); -1
// when there is no such attribute, when typeName is given and differs from
// the attribute's type name (out is then untouched), or on failure.
SOLLUM_API int ImageFindAttribute(void* image, const char* name, const char* typeName, void* out);

SOLLUM_EXTERN_C_END
