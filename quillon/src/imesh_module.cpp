// imesh_module.cpp -- the start and stop of the mesh item module: the
// modules it needs, its item types and scene-file client, the "meshInst"
// graph, the "cinema-db" listener, the morph primary and the face type's
// callbacks, and the hooks through which lower families reach it.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/module.h>
#include <sollum/port.h>

#include <quillon/cinema.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/itempackage.h>
#include <quillon/mesh.h>
#include <quillon/pvmath.h>
#include <quillon/tblx.h>

#include "imesh_internal.h"

namespace {

ZtModuleCount s_module;

constexpr uint32_t kGraphFlags = CINEGRAPH_ITEM | CINEGRAPH_NOCOPY; // 17

void StopCinema()
{
    CinemaShutdown();
}

void StopLocator()
{
    ILocatorShutdown();
}

void DetachCinema()
{
    GlobalPortDetach("cinema-db", &g_imesh.cinemaKey);
}

void Start()
{
    // The scene database stops before the meshes: its channel definitions
    // hold a default mesh.
    ZtModuleRequire(MeshStartup, MeshShutdown);
    ZtModuleRequire(PVMathStartup, PVMathShutdown);
    if (!CinemaStartup())
        CkptRecover(CkptLatchCode());
    CkptArm0(0, StopCinema);
    ZtModuleRequire(TableauStartup, TableauShutdown);
    if (!ILocatorStartup())
        CkptRecover(CkptLatchCode());
    CkptArm0(0, StopLocator);
    // The packages, types and the file client last as long as the scene
    // database's run: a later first start finds them.
    IMeshDefineSurfaceGuids();
    if (!CinePackageFind("mesh"))
        IMeshDefineTypes();
    CinemaGraphDefault(IMESH_GRAPH_INSTANCE, kGraphFlags);
    IMeshDefineSurfaceObjects();
    IMeshDefineElementObjects();
    IMeshDefineProxyObjects();
    IMeshDefineTriSoupObject();
    IMeshProxyStart();
    IMeshMorphStart();
    if (!GlobalPortAttach("cinema-db", &g_imesh.cinemaKey, IMeshDbListener))
        CkptRecover(ZTe_FAILED);
    CkptArm0(0, DetachCinema);
    GlobalPortSetFilter("cinema-db", &g_imesh.cinemaKey, 0x13000, 0);
    CkptArm0(0, IMeshInstStop);
    IMeshInstallHooks(true);
}

} // namespace

extern "C" {

int IMeshStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, Start);
}

void IMeshShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_module, [] {
        IMeshInstallHooks(false);
        IMeshMorphStop();
        IMeshProxyStop();
        DetachCinema();
        IMeshInstStop();
        ILocatorShutdown();
        TableauShutdown();
        CinemaShutdown();
        PVMathShutdown();
        MeshShutdown();
    });
}

} // extern "C"
