// image_file_start.cpp -- start and stop of the image files family: the
// stream system, the plug-in host, the cache and log systems it uses, its
// object types, the "$Targa" servers, the movie file types and the caches.
#include <sollum/block.h>
#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/module.h>
#include <sollum/host.h>
#include <sollum/imagefile.h>
#include <sollum/log.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

void Start(int (*startup)(void), void (*shutdown)(void))
{
    ZtModuleRequire(startup, shutdown);
}

} // namespace

void ImageFilesStart(void** cacheLock)
{
    Start(StreamStartup, StreamShutdown);
    Start(LogStartup, LogShutdown);
    Start(CacheStartup, CacheShutdown);
    Start(HostStartup, HostShutdown);
    ImageLayeredDefine();
    ImageIncrementalDefine();
    ImageTargaRegister();
    CkptArm0(0, ImageTargaUnregister);
    ImageMovieRegister();
    ImageCachesStart(cacheLock);
    CkptArm0(0, ImageCachesStop);
}

void ImageFilesStop(void)
{
    ImageCodecRelease();
    // Stack nodes waiting in limbo hold slots of the image caches: they go
    // before the caches do.
    EvalStackPurgeImmediate();
    ImageCachesStop();
    ImageTargaUnregister();
    HostShutdown();
    CacheShutdown();
    LogShutdown();
    StreamShutdown();
}
