// image_attr.cpp -- the attribute list every image owns.
#include <sollum/ckpt.h>
#include <sollum/xcom.h>

#include "image_internal.h"

// ATTRIBUTE-LIST HOOK: images get their list from the attribute system
// (a dynamic attribute list made as a sub-object of the image). Until that
// system is part of the library, images carry no list: adding answers
// ZTe_NOTIMPL and asking for IZtAttributes gives nothing.
void* ImageAttrListCreate(void* outer)
{
    return nullptr;
}

void ImageAttrListRelease(void* list)
{
    if (list)
        XObjectRelease(list);
}

ZTresult ImageAttrListAdd(void* list, const char* name, const char* typeName, uint32_t* index)
{
    return ZTe_NOTIMPL;
}

void* ImageAttrListQuery(void* list)
{
    return list ? XObjectAddRef(list) : nullptr;
}
