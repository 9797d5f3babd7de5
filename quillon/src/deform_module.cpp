// deform_module.cpp -- the deformer module: the packages "deform" and "locdeform"
// with the channels every deformer has, their item types, and the default
// graph "deformers".
#include <sollum/ckpt.h>
#include <sollum/module.h>
#include <sollum/port.h>
#include <sollum/texthint.h>

#include <quillon/cinema.h>
#include <quillon/deform.h>
#include <quillon/iloc.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/mesh.h>

namespace {

ZtModuleCount s_module;

const TextHint kBlend[] = {{DEFORM_BLEND_REPLACE, "replace"},
                           {DEFORM_BLEND_ADD, "add"},
                           {DEFORM_BLEND_MULTIPLY, "multiply"},
                           {0, nullptr}};

// The channels of both packages; they differ only in the default blend.
void DefinePackage(const char* name, int32_t code, int32_t super, int32_t blend)
{
    if (!CinePackageDefine(name))
        CkptRecover(ZTe_FAILED);
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "enable", 0, 0.0, "boolean"},  {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
        {CINECHAN_BEGIN, "opacity", 0, 0.0, "percent"}, {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
        {CINECHAN_BEGIN, "invert", 0, 0.0, "boolean"},  {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "blend", 0, 0.0, "integer"},   {CINECHAN_INTEGER, nullptr, blend, 0.0, nullptr},
        {CINECHAN_HINTS, nullptr, 0, 0.0, kBlend},      {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
    };
    if (!CinePackageAddChannelTags(nullptr, tags, static_cast<int>(sizeof(tags) / sizeof(tags[0]))))
        CkptRecover(ZTe_FAILED);
    if (CineDefineType(code, super, nullptr) != code)
        CkptRecover(ZTe_FAILED);
}

} // namespace

extern "C" {

int DeformStartup(void)
{
    return ZtModuleStart(s_module, [] {
        // Meshes first: the scene database's channel defaults may hold mesh
        // values, so the meshes must outlive the database's last stop.
        ZtModuleRequire(MeshStartup, MeshShutdown);
        if (!CinemaStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, [] { CinemaShutdown(); });
        if (!ILocatorStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, [] { ILocatorShutdown(); });
        ZtModuleRequire(PortsStartup, PortsShutdown);
        // The types last as long as the scene database's run.
        if (!CinePackageFind("deform")) {
            DefinePackage("deform", DEFORM_TYPE_DEFORM, ILOC_TYPE_XFRMCORE, DEFORM_BLEND_REPLACE);
            DefinePackage("locdeform", DEFORM_TYPE_LOCDEFORM, ILOC_TYPE_LOCATOR, DEFORM_BLEND_ADD);
            CineTypeAddTag(DEFORM_TYPE_LOCDEFORM, "pkg.createCmd", "-");
        }
        CinemaGraphDefault("deformers", CINEGRAPH_ITEM);
    });
}

void DeformShutdown(void)
{
    ZtModuleStop(s_module, [] {
        PortsShutdown();
        ILocatorShutdown();
        CinemaShutdown();
        MeshShutdown();
    });
}

} // extern "C"
