// shade_define.cpp -- texture layer types: the "textureLayer" base type, the
// definition records of the types derived from it, their listing by
// category, and the blend modes with the value blend.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/list.h>
#include <sollum/texthint.h>

#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/shade.h>

#include "item_internal.h"
#include "shade_internal.h"

namespace {

constexpr const char* kCategoryTag = "textureLayer.category";

// The latest definition record of each defined type, by name: type codes
// are given anew in every run of the scene database, names stay. The
// records themselves belong to the global list clean-up.
struct DefinedType
{
    std::string name;
    TLayerTypeDef* def;
};

std::vector<DefinedType>& Defined()
{
    static std::vector<DefinedType> types;
    return types;
}

void FreeDefinition(void* def)
{
    std::vector<DefinedType>& types = Defined();
    types.erase(std::remove_if(types.begin(), types.end(), [&](const DefinedType& t) { return t.def == def; }),
                types.end());
    FreeHeap(def, sizeof(TLayerTypeDef));
}

const char* const kBlendNames[] = {
    "normal",   "add",       "subtract", "difference", "normal multiply", "divide",     "multiply",  "screen",
    "overlay",  "softlight", "hardlight", "darken",    "lighten",         "colordodge", "colorburn",
};
// The "blend" channel's choices: the display names but "normalmult".
const TextHint kBlendChoices[] = {
    {0, "normal"},     {1, "add"},       {2, "subtract"}, {3, "difference"}, {4, "normalmult"},
    {5, "divide"},     {6, "multiply"},  {7, "screen"},   {8, "overlay"},    {9, "softlight"},
    {10, "hardlight"}, {11, "darken"},   {12, "lighten"}, {13, "colordodge"}, {14, "colorburn"},
    {0, nullptr},
};
constexpr int kBlendCount = static_cast<int>(sizeof(kBlendNames) / sizeof(kBlendNames[0]));

// The result of mode for the base e and the layer s.
double BlendResult(double e, double s, int mode)
{
    switch (mode) {
    case 0:
        return s;
    case 1:
        return e + s;
    case 2:
        return e - s;
    case 3:
        return fabs(e - s);
    case 4:
        return sqrt(fabs(e * s));
    case 5:
        return ((s + 1.0) / (e + 1.0) - 0.5) / 1.5;
    case 6:
        return e * s;
    case 7:
        return 1.0 - (1.0 - s) * (1.0 - e);
    case 8:
        return e < 0.5 ? e * s : 1.0 - 2.0 * (1.0 - s) * (1.0 - e);
    case 9:
        if (s < 0.5)
            return e * (2.0 * s + e * (1.0 - 2.0 * s));
        return e < 0.0 ? 0.0 : sqrt(e) * (2.0 * s - 1.0) + 2.0 * e * (1.0 - s);
    case 10:
        return s < 0.5 ? e * s : 1.0 - 2.0 * (1.0 - s) * (1.0 - e);
    case 11:
        return std::min(s, e);
    case 12:
        return std::max(s, e);
    case 13:
        if (e >= 1.0)
            return 1.0;
        if (e == 0.0)
            return 0.0;
        if (s >= 1.0)
            return 1.0;
        return std::min(1.0, e / (1.0 - s));
    case 14:
        if (e >= 1.0)
            return 1.0;
        if (s == 0.0)
            return 0.0;
        return std::max(0.0, 1.0 - (1.0 - e) / s);
    default:
        return 0.0;
    }
}

// Walks the types derived directly from "textureLayer" that the category
// lists: answers the n-th name (null when there is none) and counts them all.
const char* ListLayerTypes(const char* category, int n, int* count)
{
    const char* found = nullptr;
    const int32_t base = CineLookupType("textureLayer");
    const int subTypes = base > 0 ? CineSubTypeCount(base) : 0;
    for (int i = 0; i < subTypes; ++i) {
        const char* name = CineSubTypeName(base, i);
        if (!name || strcmp(name, "capsule") == 0)
            continue;
        CinePackage* package = CineTypePackage(CineLookupType(name));
        const char* own = package ? ServerGetInfoTag(package->server, kCategoryTag) : nullptr;
        if (!own || (strcmp(own, "procedural") != 0 && !(category && strcmp(own, category) == 0)))
            continue;
        if (*count == n)
            found = name;
        ++*count;
    }
    return found;
}

} // namespace

// --- Base type ---

int32_t ShadeBaseType(void)
{
    const int32_t found = CineLookupType("textureLayer");
    if (found > 0)
        return found;
    if (!CinePackageFind("textureLayer")) {
        ShadeDefineFilterValue();
        if (!CinePackageDefine("textureLayer"))
            CkptRecover(ZTe_FAILED);
        const CineChannelTag tags[] = {
            {CINECHAN_BEGIN, "enable", 0, 0.0, "boolean"},   {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
            {CINECHAN_BEGIN, "opacity", 0, 0.0, "percent"},  {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
            {CINECHAN_BEGIN, "blend", 0, 0.0, "integer"},    {CINECHAN_HINTS, nullptr, 0, 0.0, kBlendChoices},
            {CINECHAN_BEGIN, "invert", 0, 0.0, "boolean"},
            {CINECHAN_BEGIN, "effect", 0, 0.0, "string"},    {CINECHAN_STORAGE, "string", 0, 0.0, nullptr},
            {CINECHAN_BEGIN, "filter", 0, 0.0, "texFilter"}, {CINECHAN_STORAGE, "texFilter", 0, 0.0, nullptr},
            {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
        };
        if (!CinePackageAddChannelTags(nullptr, tags, static_cast<int>(sizeof(tags) / sizeof(tags[0]))))
            CkptRecover(ZTe_FAILED);
        ShadeSetLayerFuncs("textureLayer");
    }
    // No lookup before the definition: a lookup fixes an undefined name as no type.
    const int32_t type = CineDefineType(SHADE_TYPE_LAYER, 0, "textureLayer");
    if (type <= 0)
        CkptRecover(ZTe_FAILED);
    return type;
}

extern "C" {

// --- Definitions ---

int32_t TextureLayerDefine2(const char* category, const char* typeName, void* vectorType, uint32_t flags,
                            const TextureLayerFuncs* funcs, void* data)
{
    return CkptInner<int32_t>(0, [&] {
        if (!typeName)
            CkptRecover(ZTe_FAILED);
        const int32_t base = ShadeBaseType();
        if (!CinePackageFind(typeName) && !CinePackageDefine(typeName))
            CkptRecover(ZTe_FAILED);
        const int32_t type = CineDefineType(0, base, typeName);
        if (type <= 0)
            CkptRecover(ZTe_FAILED);
        if (category)
            CineTypeAddTag(type, kCategoryTag, category);
        Defined().reserve(Defined().size() + 1);
        auto* def = static_cast<TLayerTypeDef*>(StdAlloc(sizeof(TLayerTypeDef)));
        CkptArm2PS(0, StdFreeArm, def, sizeof(TLayerTypeDef));
        *def = {funcs, vectorType, data, flags};
        // The last step that may fail: from here the clean-up owns the record.
        if (!GlobalListSetCleanup(FreeDefinition, def))
            CkptRecover(ZTe_FAILED);
        for (DefinedType& t : Defined())
            if (t.name == typeName) {
                t.def = def;
                return type;
            }
        Defined().push_back({typeName, def});
        return type;
    });
}

int32_t TextureLayerDefine(const char* category, const char* typeName, void* vectorType, uint32_t flags,
                           const TextureLayerFuncs* funcs)
{
    return TextureLayerDefine2(category, typeName, vectorType, flags, funcs, nullptr);
}

int32_t TextureLayerBaseType(void)
{
    return CkptInner<int32_t>(0, [] { return ShadeBaseType(); });
}

const TLayerTypeDef* TextureLayerTypeDef(int32_t type)
{
    for (int32_t t = type; t > 0; t = CineLookupSuper(t)) {
        const char* name = CineTypeName(t);
        for (const DefinedType& d : Defined())
            if (name && d.name == name)
                return d.def;
    }
    return nullptr;
}

int TextureLayerAttachTest(const ZtGUID* guid)
{
    return guid && GUIDCompare(guid, GUIDSetAlias("textureLayer", SHADE_GUID_TEXTURELAYER)) == 0 ? 1 : 0;
}

// --- Listing ---

const char* TextureLayerDefName(const char* category, int n)
{
    int count = 0;
    return ListLayerTypes(category, n, &count);
}

int TextureLayerDefCount(const char* category)
{
    int count = 0;
    ListLayerTypes(category, -1, &count);
    return count;
}

void* TextureLayerList(void)
{
    return nullptr;
}

// --- Blend modes ---

int TextureLayerBlendCount(void)
{
    return kBlendCount;
}

const char* TextureLayerBlendName(int n)
{
    return n >= 0 && n < kBlendCount ? kBlendNames[n] : nullptr;
}

void TextureLayerBlendValue(const ZtTextureValue* texture, double* current, int valueType, int mode, double weight)
{
    const bool colour = valueType == 1;
    if (mode == 0 && texture->alpha == 1.0 && weight == 1.0) {
        if (!colour) {
            current[0] = texture->value;
            return;
        }
        current[0] = texture->color[0];
        current[1] = texture->color[1];
        current[2] = texture->color[2];
        current[3] = 1.0;
        return;
    }
    const double k = texture->alpha * weight;
    const int components = colour ? 3 : 1;
    for (int i = 0; i < components; ++i) {
        const double e = current[i];
        const double s = colour ? texture->color[i] : texture->value;
        current[i] = e * (1.0 - k) + k * BlendResult(e, s, mode);
    }
    if (colour)
        current[3] = 1.0 - (1.0 - current[3]) * (1.0 - k);
}

} // extern "C"
