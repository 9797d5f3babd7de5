// psys_module.cpp -- the start and stop of the particle module: the modules
// it needs, the "replicator" item type, the "particle" graph, the 'XFRM'
// vertex map type, the particle packets, the surface generator, the event
// type registry and the particle objects.
#include <ztparticle.h>
#include <ztscene.h>
#include <zttableau.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/log.h>
#include <sollum/math.h>
#include <sollum/module.h>

#include <quillon/cinema.h>
#include <quillon/imesh.h>
#include <quillon/meshvmap.h>
#include <quillon/psys.h>
#include <quillon/svec.h>

#include "psys_internal.h"

namespace {

ZtModuleCount s_module;

constexpr uint32_t kXFRM = 0x5846524du; // 'XFRM'

const ZtGUID* Guid(const char* text)
{
    const ZtGUID* guid = GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

void Start()
{
    ZtModuleRequire(IMeshStartup, IMeshShutdown);
    ZtModuleRequire(SVecStartup, [] { SVecShutdown(); });
    ZtModuleRequire(LogStartup, LogShutdown);
    ZtModuleRequire(VMathStartup, VMathShutdown); // the point clouds' sampling tables
    g_psysGuids.particleItem = Guid(ZT_GUID_PARTICLEITEM);
    g_psysGuids.tableauSurface = Guid(ZT_GUID_TABLEAUSURFACE);
    g_psysGuids.tableauVertex = Guid(ZT_GUID_TABLEAUVERTEX);
    g_psysGuids.triangleSoup = Guid(ZT_GUID_TRIANGLESOUP);
    g_psysGuids.evaluation = Guid(ZT_GUID_EVALUATION);
    g_psysGuids.attributes = Guid(ZT_GUID_ATTRIBUTES);
    PSysDefineReplicatorType();
    CinemaGraphDefault(PSYS_GRAPH_PARTICLE, CINEGRAPH_ITEM);
    // The type list lives as long as the mesh module; a later first start
    // finds the type.
    if (VMapTypeByName("transform") != kXFRM && !VMapDefineType(kXFRM, "transform", 9, 8))
        CkptRecover(ZTe_FAILED);
    PSysDefinePackets();
    PSysSurfGenStart();
    CineEventSetup();
    CkptArm0(0, CineEventCleanup);
    PSysDefineParticleObjects();
    PSysDefineSurfGenObjects();
}

} // namespace

extern "C" {

int PSysStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, Start);
}

void PSysShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_module, [] {
        CineEventCleanup();
        PSysSurfGenStop();
        VMathShutdown();
        LogShutdown();
        SVecShutdown();
        IMeshShutdown();
    });
}

} // extern "C"
