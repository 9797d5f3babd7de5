// iloc_module.cpp -- the start and stop of the locator module: the item
// types of positioned items and the scene item, their value types, graphs
// and modifiers, and the transform listener on "cinema-db".
#include <sollum/ckpt.h>
#include <sollum/module.h>
#include <sollum/port.h>

#include <quillon/cinema.h>
#include <quillon/iloc.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/pvmath.h>

#include "iloc_internal.h"

int g_ilocListener;

namespace {

ZtModuleCount s_module;

void MakeType(int32_t code, int32_t super, const char* package)
{
    if (CineDefineType(code, super, package) != code)
        CkptRecover(ZTe_FAILED);
}

// The packages, types and modifiers last as long as the scene database's
// run: a later first start finds them and defines them again only after
// the scene database stopped.
void DefineTypes()
{
    ILocDefineGLState();
    ILocDefineLocatorPackages();
    ILocDefineCorePackage();
    ILocDefineTransforms();
    ILocDefineLayerXfrm();
    ILocDefineScenePackage();
    MakeType(ILOC_TYPE_SCENE, 0, "scene");
    MakeType(ILOC_TYPE_XFRMCORE, 0, "xfrmcore");
    MakeType(ILOC_TYPE_LOCATOR, ILOC_TYPE_XFRMCORE, "locator");
    MakeType(ILOC_TYPE_CAMERA, ILOC_TYPE_LOCATOR, "camera");
    MakeType(ILOC_TYPE_LIGHT, ILOC_TYPE_LOCATOR, "light");
    CineTypeAddTag(ILOC_TYPE_LIGHT, "pkg.createCmd", "-");
    MakeType(ILOC_TYPE_GROUP_LOCATOR, ILOC_TYPE_LOCATOR, "groupLocator");
    CineTypeAddTag(ILOC_TYPE_GROUP_LOCATOR, "isMaskItem", ".");
}

} // namespace

extern "C" {

int ILocatorStartup(void)
{
    return ZtModuleStart(s_module, [] {
        if (!CinemaStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, [] { CinemaShutdown(); });
        ZtModuleRequire(PVMathStartup, PVMathShutdown);
        if (!CinePackageFind("locator"))
            DefineTypes();
        ILocDefineWorldModifiers();
        if (!GlobalPortAttach("cinema-db", &g_ilocListener, ILocTransformListener))
            CkptRecover(ZTe_FAILED);
        CkptArm0(0, [] { GlobalPortDetach("cinema-db", &g_ilocListener); });
        GlobalPortSetFilter("cinema-db", &g_ilocListener, 0x13000, 0);
        CinemaGraphDefault(ILOC_GRAPH_CORE, CINEGRAPH_ITEM | CINEGRAPH_ACYCLIC | CINEGRAPH_NOCOPY);
        CinemaGraphDefault(ILOC_GRAPH_LOCAL, CINEGRAPH_ITEM | CINEGRAPH_NOCOPY);
        ILocDefineLocatorObject();
    });
}

int ILocatorShutdown(void)
{
    int last = 0;
    ZtModuleStop(s_module, [&] {
        GlobalPortDetach("cinema-db", &g_ilocListener);
        ILocTransformsStop();
        PVMathShutdown();
        CinemaShutdown();
        last = 1;
    });
    return last;
}

} // extern "C"
