// item.h -- the scene database: scenes, items, their names and channels.
//
// So far only the numbering of unique names is here, in the default index
// style "%s (%d)".
#pragma once

#include <quillon/export.h>

// Room a name needs beyond its own length for any index style.
#define CINEMA_INDEX_ROOM 32

QUILLON_EXTERN_C_BEGIN

// The name itself for index 1; otherwise the name and the index in the
// current index style, written to buffer (which holds the name's length plus
// CINEMA_INDEX_ROOM bytes).
QUILLON_API const char* CinemaAppendIndex(const char* name, char* buffer, int index);

QUILLON_EXTERN_C_END
