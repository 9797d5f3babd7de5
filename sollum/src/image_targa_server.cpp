// image_targa_server.cpp -- the built-in loader and saver "$Targa" of the
// plug-in host: object types "loader.targa" and "saver.targa" over the
// Targa codec. Each loader object keeps the state of its current
// recognition; every save works on a state of its own.
#include <string.h>

#include <zthost.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/stream.h>
#include <sollum/targa.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

const char* const kLoaderType = "loader.targa";
const char* const kSaverType = "saver.targa";
const char* const kServerName = "$Targa";

inline TargaState* State(void* self)
{
    return static_cast<TargaState*>(XObjectPtr(self));
}

void CloseState(TargaState* s)
{
    if (s->in)
        StrmReadDestroy(s->in);
    if (s->out)
        StrmWriteDestroy(s->out);
    memset(s, 0, sizeof *s);
}

void StateRef(void* data, int flag)
{
    if (flag)
        return;
    auto* s = static_cast<TargaState*>(data);
    CloseState(s);
    FreeHeap(s, sizeof(TargaState));
}

ZTresult LRecognize(void* self, ZtLoadRequest* request) noexcept
{
    return CkptBoundary([&] {
        TargaState* s = State(self);
        CloseState(s);
        ReadStream* in = FileStrmReadOpen(request->path, nullptr);
        if (!in)
            return ZTe_FAILED;
        if (ZT_FAILED(TargaReadHeader(s, in))) {
            StrmReadDestroy(in);
            memset(s, 0, sizeof *s);
            return ZTe_FAILED;
        }
        request->klass = g_imageGuids.image;
        request->loaderWord = 0;          // the host creates the destination
        request->targetInfo = &s->format; // format, width, height, colours
        request->format = kServerName;
        return ZTe_OK;
    });
}

ZTresult LLoadObject(void*, ZtLoadRequest*, void**)
{
    return ZTe_NOTIMPL;
}

ZTresult LLoadInto(void* self, ZtLoadRequest*, void* destination) noexcept
{
    return CkptBoundary([&] {
        TargaState* s = State(self);
        if (!s->in)
            return ZTe_FAILED;
        const ZTresult r = TargaReadPixels(s, destination);
        StrmReadDestroy(s->in);
        s->in = nullptr;
        return r;
    });
}

ZTresult LCleanup(void* self, ZtLoadRequest*) noexcept
{
    CloseState(State(self));
    return ZTe_OK;
}

ZTresult SVerify(void*, void*, void*)
{
    return ZTe_NOTIMPL;
}

ZTresult SSave(void*, void* object, const char* path, void* monitor) noexcept
{
    return CkptBoundary([&] {
        void* image = XObjectQuery(object, g_imageGuids.image);
        if (!image)
            return ZTe_FAILED;
        const ZTresult r = TargaSaveFile(image, path, monitor);
        XObjectRelease(image);
        return ZT_FAILED(r) ? ZTe_FAILED : ZTe_OK;
    });
}

IZtLoaderTable s_loaderTable = {nullptr, nullptr, nullptr, LRecognize, LLoadObject, LLoadInto, LCleanup};
IZtSaverTable s_saverTable = {nullptr, nullptr, nullptr, SVerify, SSave};

void* MakeObject(const char* type, const char* guidText)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        const ZtGUID* guid = GUIDLookup(guidText);
        if (!guid)
            CkptRecover(ZTe_STARTUP);
        auto* s = static_cast<TargaState*>(StdAlloc(sizeof(TargaState)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(TargaState));
        return XObjectAllocate(type, s, guid);
    });
}

void* CreateLoader(void*)
{
    return MakeObject(kLoaderType, ZT_GUID_LOADER);
}

void* CreateSaver(void*)
{
    return MakeObject(kSaverType, ZT_GUID_SAVER);
}

ServerRecord* s_loader;
ServerRecord* s_saver;

// Registers the built-in server of the class with its user name and two
// tags, unless a server of that name is there already.
void AddServer(ServerRecord** record, const char* className, HostCreateFn create, const char* tag1,
               const char* value1, const char* tag2, const char* value2)
{
    if (HostLookupServer(className, kServerName, 0))
        return;
    *record = HostAddBuiltIn(className, kServerName, create, nullptr);
    if (!*record)
        CkptRecover(ZTe_STARTUP);
    HostAddTag(*record, "server.username", "Targa");
    HostAddTag(*record, tag1, value1);
    HostAddTag(*record, tag2, value2);
}

} // namespace

void ImageTargaRegister(void)
{
    const ZtGUID* loader = GUIDLookup(ZT_GUID_LOADER);
    const ZtGUID* saver = GUIDLookup(ZT_GUID_SAVER);
    if (!loader || !saver)
        CkptRecover(ZTe_STARTUP);
    XCOMDefineObject(kLoaderType, StateRef);
    XCOMAddInterface(kLoaderType, loader, &s_loaderTable);
    XCOMDefineObject(kSaverType, StateRef);
    XCOMAddInterface(kSaverType, saver, &s_saverTable);
    AddServer(&s_loader, "loader", CreateLoader, "loader.classList", "image", "loader.dosPattern", "*.tga");
    AddServer(&s_saver, "saver", CreateSaver, "saver.outClass", "image", "saver.dosType", "tga");
}

void ImageTargaUnregister(void)
{
    if (s_loader)
        ServerRemove(s_loader);
    if (s_saver)
        ServerRemove(s_saver);
    s_loader = s_saver = nullptr;
}
