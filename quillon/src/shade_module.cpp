// shade_module.cpp -- the shader tree module's start and stop: the
// "shadeLoc" graph, the interface names, the "shaderStack" paths, the
// "texFilter" value type, the filter object types, the "textureLayer" base
// type, the vector types of groups and the "mask" and "renderOutput" layer
// types with their channels.
#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/guid.h>
#include <sollum/module.h>
#include <sollum/xcom.h>

#include <quillon/cinema.h>
#include <quillon/itempackage.h>
#include <quillon/shade.h>
#include <quillon/svec.h>

#include <zttexture.h>

#include "iloc_internal.h"
#include "shade_internal.h"
#include "shade_material_internal.h"

namespace {

ZtModuleCount s_module;

const ZtGUID* s_evalGuid;
const ZtGUID* s_maskGuid;
const ZtGUID* s_vmapGuid;
const ZtGUID* s_glGuid;
int32_t s_paths[4] = {-1, -1, -1, -1};

// Vector types made at the first start, released at the last stop.
void* s_maskType;      // "sample.mask" read and written, "shaderType" read
void* s_groupMaskType; // "sample.groupMask" written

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

const ZtGUID* Alias(const char* name, const char* text)
{
    const ZtGUID* guid = GUIDSetAlias(name, text);
    if (!guid)
        CkptRecover(ZTe_FAILED);
    return guid;
}

void ReleaseTypes()
{
    for (void** type : {&s_maskType, &s_groupMaskType}) {
        if (*type)
            XObjectRelease(*type);
        *type = nullptr;
    }
}

void MakeVectorTypes()
{
    CkptArm1(0, [](void*) { ReleaseTypes(); }, nullptr);
    s_maskType = VTypeAllocate("sample");
    VTypeAddPacket(s_maskType, "sample.mask", VTYPE_SET | VTYPE_GET);
    VTypeAddPacket(s_maskType, "shaderType", VTYPE_GET);
    s_groupMaskType = VTypeAllocate("sample");
    VTypeAddPacket(s_groupMaskType, "sample.groupMask", VTYPE_SET);
}

// The layer types last as long as the scene database's run: a later first
// start finds them.
void DefineTypes()
{
    ShadeBaseType();
    ShadeDefineMaskType();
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
        // The scene database stops first: scenes it still holds go while the
        // evaluation stacks and vectors their filters use are there.
        ZtModuleRequire(CacheStartup, CacheShutdown);
        ZtModuleRequire(SVecStartup, [] { SVecShutdown(); });
        ZtModuleRequire(CinemaStartup, [] { CinemaShutdown(); });
        CinemaGraphDefault("shadeLoc", CINEGRAPH_ITEM | CINEGRAPH_NOCOPY);
        Alias("texture", SHADE_GUID_TEXTURE);
        Alias("textureLayer", SHADE_GUID_TEXTURELAYER);
        s_evalGuid = Alias("textureEval", SHADE_GUID_TEXTUREEVAL);
        s_maskGuid = Alias("textureMask", SHADE_GUID_TEXTUREMASK);
        s_vmapGuid = Alias("textureVMap", SHADE_GUID_TEXTUREVMAP);
        s_glGuid = Alias("textureGL", SHADE_GUID_TEXTUREGL);
        Alias("valueTexture", ZT_GUID_VALUETEXTURE);
        for (const ZtGUID* guid : {s_evalGuid, s_maskGuid, s_vmapGuid, s_glGuid}) {
            const int32_t path = EvalStackTypeAddPath("shaderStack", guid);
            if (path < 0)
                CkptRecover(ZTe_FAILED);
            s_paths[guid == s_evalGuid ? 0 : guid == s_maskGuid ? 1 : guid == s_vmapGuid ? 2 : 3] = path;
        }
        ShadeDefineFilterValue();
        ShadeDefineGroupObject();
        ShadeDefineLayerObject();
        MakeVectorTypes();
        DefineTypes();
        ShadeDefineMaterial();
        ShadeDefineDefaultShader();
        ShadeDefineModifiers();
    });
}

void ShadeShutdown(void)
{
    ZtModuleStop(s_module, [] {
        CinemaShutdown();
        ReleaseTypes();
        SVecShutdown();
        CacheShutdown();
    });
}

int32_t ShadeStackPathNumber(int which)
{
    return which >= 0 && which < 4 ? s_paths[which] : -1;
}

ZTresult Nil_Setup(void*, int32_t)
{
    return ZTe_OK;
}

void Nil_Cleanup(void*) {}

int32_t Nil_Opaque(void*)
{
    return 0;
}

int32_t Nil_Smoothing(void*, double*, double*)
{
    return 0;
}

} // extern "C"

const ZtGUID* ShadeEvalGuid(void)
{
    return s_evalGuid;
}

const ZtGUID* ShadeMaskGuid(void)
{
    return s_maskGuid;
}

const ZtGUID* ShadeVMapGuid(void)
{
    return s_vmapGuid;
}

const ZtGUID* ShadeGLGuid(void)
{
    return s_glGuid;
}

void* ShadeMaskVType(void)
{
    return s_maskType;
}

void* ShadeGroupMaskVType(void)
{
    return s_groupMaskType;
}
