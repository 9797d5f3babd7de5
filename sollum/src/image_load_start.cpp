// image_load_start.cpp -- start and stop of the image files family.
#include <sollum/ckpt.h>

#include "image_files_internal.h"
#include "image_internal.h"

void ImageFilesStart(void** cacheLock)
{
    (void)cacheLock;
    ImageLayeredDefine();
    ImageIncrementalDefine();
}

void ImageFilesStop(void)
{
}
