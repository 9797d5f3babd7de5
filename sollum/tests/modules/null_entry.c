/* null_entry.c -- a module whose entry point makes no module object. */
#include <ztsdk.h>

__attribute__((visibility("default"))) void* _IZtModule_Create(void)
{
    return NULL;
}
