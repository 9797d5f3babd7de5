// module.h -- reference-counted module start and stop.
//
// Every module of the engine has a start and a stop function named after it
// (MeshStartup, MeshShutdown). Only the first start and the last stop do work:
//
//   static ZtModuleCount s_mesh;
//   int MeshStartup()  { return ZtModuleStart(s_mesh, [] {
//                            ZtModuleRequire(XCOMStartup, XCOMShutdown); ... }); }
//   void MeshShutdown() { ZtModuleStop(s_mesh, [] { ...; XCOMShutdown(); }); }
//
// The first start runs inside a checkpoint frame and returns 1; when it fails,
// the actions it armed undo what it did, the count is reset and it returns 0
// (the failure is left latched). Later starts only count and return 1.
#pragma once

#ifdef __cplusplus

#include <sollum/ckpt.h>

struct ZtModuleCount
{
    int count = 0;
};

template <class Work>
inline int ZtModuleStart(ZtModuleCount& module, Work&& work)
{
    if (module.count++ > 0)
        return 1;
    const int ok = CkptGuard(0, [&] {
        work();
        return 1;
    });
    if (!ok)
        module.count = 0;
    return ok;
}

// Inside a first start: starts a module this one needs and arms its stop, so
// that a later failure of the start stops it again; a module that does not
// start fails this start with its latched code.
inline void ZtModuleRequire(int (*startup)(void), void (*shutdown)(void))
{
    if (!startup())
        CkptRecover(CkptLatchCode());
    CkptArm0(0, shutdown);
}

template <class Work>
inline void ZtModuleStop(ZtModuleCount& module, Work&& work)
{
    if (module.count <= 0)
        return;
    if (--module.count == 0)
        work();
}

#endif
