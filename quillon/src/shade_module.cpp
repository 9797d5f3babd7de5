// shade_module.cpp -- the shader tree module's start and stop: the
// "shadeLoc" graph, the layer interface names, the "textureLayer" base type
// and the "renderOutput" layer type with its channels.
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/module.h>

#include <quillon/cinema.h>
#include <quillon/itempackage.h>
#include <quillon/shade.h>

#include "iloc_internal.h"
#include "shade_internal.h"
#include "shade_material_internal.h"

namespace {

ZtModuleCount s_module;

constexpr int kFloat = 1, kInt = 2, kRGB = 3;

const TextHint kUnit[] = {{0, "&min"}, {1, "&max"}, {0, nullptr}};
const TextHint kMinZero[] = {{0, "&min"}, {0, nullptr}};
const TextHint kMinOne[] = {{1, "&min"}, {0, nullptr}};
const TextHint kWidth[] = {{0, "&min"}, {6, "&max"}, {0, nullptr}};
const TextHint kContour[] = {{0, "none"}, {1, "surface"}, {2, "segment"}, {0, nullptr}};

// The channels of a render output, after the six every layer has.
const ILocChannelRow kRenderOutput[] = {
    {"filename", "filepath", nullptr, 0.0, 0, -1, nullptr, 0, nullptr},
    {"format", "string", nullptr, 0.0, 0, -1, nullptr, 0, nullptr},
    {"toneAmt", "percent", nullptr, 0.0, kFloat, -1, kUnit, 0, nullptr},
    {"white", "light", nullptr, 1.0, kFloat, -1, kMinZero, 0, nullptr},
    {"gamma", "float", nullptr, 1.0, kFloat, -1, kMinZero, 0, nullptr},
    {"clamp", "boolean", nullptr, 1.0, kInt, -1, nullptr, 0, nullptr},
    {"clampThr", "percent", nullptr, 1.0, kFloat, -1, kMinZero, 0, nullptr},
    {"unpremul", "boolean", nullptr, 0.0, kInt, -1, nullptr, 0, nullptr},
    {"dither", "boolean", nullptr, 1.0, kInt, -1, nullptr, 0, nullptr},
    {"bloom", "boolean", nullptr, 0.0, kInt, -1, nullptr, 0, nullptr},
    {"bloomThr", "percent", nullptr, 1.0, kFloat, -1, kMinZero, 0, nullptr},
    {"bloomRad", "percent", nullptr, 0.02, kFloat, -1, kMinZero, 0, nullptr},
    {"depthMax", "distance", nullptr, 10.0, kFloat, -1, kMinZero, 0, nullptr},
    {"motionMax", "fpixel", nullptr, 32.0, kFloat, -1, kMinZero, 0, nullptr},
    {"occlRays", "integer", nullptr, 64.0, kInt, -1, kMinOne, 0, nullptr},
    {"occlRange", "distance", nullptr, 0.0, kFloat, -1, kMinZero, 0, nullptr},
    {"contour", "integer", nullptr, 0.0, kInt, -1, kContour, 0, nullptr},
    {"contCol", "color1", nullptr, 0.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"contWid", "fpixel", nullptr, 1.0, kFloat, -1, kWidth, 0, nullptr},
    {"contFade", "boolean", nullptr, 0.0, kInt, -1, nullptr, 0, nullptr},
    {"contStart", "distance", nullptr, 1.0, kFloat, -1, kMinZero, 0, nullptr},
};

// The layer types last as long as the scene database's run: a later first
// start finds them.
void DefineTypes()
{
    ShadeBaseType();
    if (!CinePackageFind("renderOutput")) {
        if (!CinePackageDefine("renderOutput"))
            CkptRecover(ZTe_FAILED);
        ILocAddChannels(kRenderOutput);
    }
    if (TextureLayerDefine("surface", "renderOutput", nullptr, 0, nullptr) <= 0)
        CkptRecover(ZTe_FAILED);
}

} // namespace

extern "C" {

int ShadeStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(CinemaStartup, [] { CinemaShutdown(); });
        CinemaGraphDefault("shadeLoc", CINEGRAPH_ITEM | CINEGRAPH_NOCOPY);
        if (!GUIDSetAlias("texture", SHADE_GUID_TEXTURE) || !GUIDSetAlias("textureLayer", SHADE_GUID_TEXTURELAYER))
            CkptRecover(ZTe_FAILED);
        DefineTypes();
        ShadeDefineMaterial();
        ShadeDefineDefaultShader();
    });
}

void ShadeShutdown(void)
{
    ZtModuleStop(s_module, [] { CinemaShutdown(); });
}

} // extern "C"
