// rjob_job.cpp -- the render job module: its start and stop, the current
// render job with its started flag, the driver table of the render
// controller, and the "renderservice" interface of the "global" object.
// The module starts the plug-in host, the image library (frame buffers
// compose into layered images) and the vector system.
#include <ztrender.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/module.h>
#include <sollum/xcom.h>

#include <quillon/rjob.h>
#include <quillon/svec.h>

#include "rjob_internal.h"

namespace {

ZtModuleCount s_module;
const ZtGUID* s_jobGuid;
const ZtGUID* s_serviceGuid;
RenderJobFuncs* s_funcs;
void* s_job; // "renderjob" interface, one reference
int s_started;

// A driver function, or ZTe_NOTAVAILABLE when none is installed.
ZTresult Call(ZTresult (*fn)(void))
{
    return fn ? fn() : ZTe_NOTAVAILABLE;
}

ZTresult Status()
{
    return s_funcs ? Call(s_funcs->status) : ZTe_NOTAVAILABLE;
}

bool Busy(ZTresult status)
{
    return s_job && s_started && status == ZT_RSRV_RENDERING;
}

void ReleaseJob()
{
    void* job = s_job;
    s_job = nullptr;
    s_started = 0;
    if (job)
        static_cast<IZtUnknown*>(job)->table->Release(job);
}

// Cleanup with the code cleanup() answered, or ZT_RSRV_RENDERING (busy).
ZTresult Cleanup(int clear, bool* busy)
{
    *busy = false;
    if (!s_funcs)
        return ZTe_NOTAVAILABLE;
    if (Busy(Status())) {
        *busy = true;
        return ZT_RSRV_RENDERING;
    }
    if (clear && !Busy(Status()))
        ReleaseJob();
    return Call(s_funcs->cleanup);
}

// --- The render service ---

ZTresult Service_Slot3(void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Service_SetCurrent(void*, void* object) noexcept
{
    return RSrvJobSetCurrent(object);
}

ZTresult Service_Current(void*, void** out) noexcept
{
    if (!s_funcs)
        return ZTe_NOTAVAILABLE;
    if (!s_job)
        return ZT_RSRV_NOJOB;
    if (out)
        *out = RSrvJobCurrent();
    return ZTe_OK;
}

ZTresult Service_Start(void*) noexcept
{
    return RSrvJobStart();
}

ZTresult Service_Abort(void*) noexcept
{
    return RSrvJobAbort();
}

ZTresult Service_Status(void*) noexcept
{
    return RSrvJobStatus();
}

ZTresult Service_Stats(void*) noexcept
{
    return RSrvJobStats();
}

ZTresult Service_Cleanup(void*, int32_t clear) noexcept
{
    bool busy = false;
    const ZTresult code = Cleanup(clear, &busy);
    if (busy)
        return ZTe_NOTAVAILABLE;
    return ZT_FAILED(code) ? code : ZTe_OK;
}

ZTresult Service_Progress(void*) noexcept
{
    return RSrvUpdateProgressImage();
}

IZtRenderServiceTable s_serviceTable = {
    nullptr,        nullptr,       nullptr,        Service_Slot3,   Service_SetCurrent, Service_Current,
    Service_Start,  Service_Abort, Service_Status, Service_Stats,   Service_Cleanup,    Service_Progress,
};

} // namespace

extern "C" {

int RenderJobStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(HostStartup, HostShutdown);
        ZtModuleRequire(ImageStartup, ImageShutdown);
        ZtModuleRequire(SVecStartup, [] { SVecShutdown(); });
        s_jobGuid = GUIDSetAlias("renderjob", ZT_GUID_RENDERJOB);
        s_serviceGuid = GUIDSetAlias("renderservice", ZT_GUID_RENDERSERVICE);
        void* global = XObjectAllocate("global", nullptr, nullptr);
        void* service = XObjectQuery(global, s_serviceGuid);
        XObjectRelease(global);
        if (service)
            XObjectRelease(service); // an earlier life of the module added it
        else
            XCOMAddInterface("global", s_serviceGuid, &s_serviceTable);
        s_job = nullptr;
        s_started = 0;
        RJobBuffersStart();
        CkptArm0(0, RJobBuffersStop);
    });
}

void RenderJobShutdown(void)
{
    ZtModuleStop(s_module, [] {
        ReleaseJob();
        s_funcs = nullptr;
        RJobBuffersStop();
        SVecShutdown();
        ImageShutdown();
        HostShutdown();
    });
}

RenderJobFuncs* RenderJobSetFuncs(RenderJobFuncs* funcs)
{
    s_funcs = funcs;
    return funcs;
}

ZTresult RSrvJobSetCurrent(void* object)
{
    if (!s_funcs)
        return ZTe_NOTAVAILABLE;
    if (Busy(Status()))
        return ZT_RSRV_BUSY;
    void* job = nullptr;
    if (object) {
        auto* unknown = static_cast<IZtUnknown*>(object);
        if (ZT_FAILED(unknown->table->Query(object, s_jobGuid, &job)) || !job)
            return ZT_RSRV_NOTAJOB;
    }
    ReleaseJob();
    s_job = job;
    s_started = 0;
    return ZTe_OK;
}

void* RSrvJobCurrent(void)
{
    if (!s_job)
        return nullptr;
    static_cast<IZtUnknown*>(s_job)->table->AddRef(s_job);
    return s_job;
}

ZTresult RSrvJobStart(void)
{
    if (!s_funcs)
        return ZTe_NOTAVAILABLE;
    if (!s_job)
        return ZT_RSRV_NOJOB;
    s_started = 1;
    return s_funcs->run ? s_funcs->run(s_job) : ZTe_NOTAVAILABLE;
}

ZTresult RSrvJobStatus(void)
{
    if (!s_funcs)
        return ZTe_NOTAVAILABLE;
    const ZTresult status = Status();
    if (!s_job)
        return ZT_RSRV_NOJOB;
    if (!s_started)
        return ZT_RSRV_JOBSET;
    return status;
}

ZTresult RSrvJobStats(void)
{
    if (!s_funcs || !s_job || !s_funcs->stats)
        return 0;
    return s_funcs->stats();
}

ZTresult RSrvJobCleanup(int clear)
{
    bool busy = false;
    return Cleanup(clear, &busy);
}

ZTresult RSrvUpdateProgressImage(void)
{
    if (!s_funcs)
        return ZTe_NOTAVAILABLE;
    if (!s_job)
        return ZT_RSRV_NOJOB;
    return Call(s_funcs->progress);
}

ZTresult RSrvJobAbort(void)
{
    if (!s_funcs)
        return ZTe_NOTAVAILABLE;
    if (!s_job)
        return ZT_RSRV_NOJOB;
    return Call(s_funcs->abort);
}

} // extern "C"
