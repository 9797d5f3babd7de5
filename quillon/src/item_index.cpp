// item_index.cpp -- the numbering of unique names: a name with an index in
// the scene's index style. Only the default style, "%s (%d)", exists until
// the scene database brings its styles.
#include <stdio.h>
#include <string.h>

#include <quillon/item.h>

extern "C" const char* CinemaAppendIndex(const char* name, char* buffer, int index)
{
    if (index == 1)
        return name;
    snprintf(buffer, strlen(name) + CINEMA_INDEX_ROOM, "%s (%d)", name, index);
    return buffer;
}
