// tblx_layer.cpp -- texture layer item types as far as the model items need
// them before the shader tree exists: the "textureLayer" base package with
// the channels every layer has, layer types defined over it, the bin test
// (every layer applies to every bin) and the opacity rule.
#include <vector>

#include <sollum/ckpt.h>

#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/tblx.h>

namespace {

struct LayerType
{
    int32_t type;
    const char* category;
    void* vectorType;
    uint32_t flags;
    const TextureLayerFuncs* funcs;
};

std::vector<LayerType>& Types()
{
    static std::vector<LayerType> types;
    return types;
}

int32_t s_base = 0;

// The base package and type; they last as long as the scene database's run.
int32_t Base()
{
    if (s_base > 0 && CineLookupType("textureLayer") == s_base)
        return s_base;
    if (!CinePackageFind("textureLayer")) {
        if (!CinePackageDefine("textureLayer"))
            CkptRecover(ZTe_FAILED);
        const CineChannelTag tags[] = {
            {CINECHAN_BEGIN, "enable", 0, 0.0, "boolean"},   {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
            {CINECHAN_BEGIN, "opacity", 0, 0.0, "percent"},  {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
            {CINECHAN_BEGIN, "blend", 0, 0.0, "integer"},    {CINECHAN_BEGIN, "invert", 0, 0.0, "boolean"},
            {CINECHAN_BEGIN, "effect", 0, 0.0, "string"},    {CINECHAN_BEGIN, "filter", 0, 0.0, "string"},
            {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
        };
        if (!CinePackageAddChannelTags(nullptr, tags, static_cast<int>(sizeof(tags) / sizeof(tags[0]))))
            CkptRecover(ZTe_FAILED);
        if (CineDefineType(0, 0, "textureLayer") <= 0)
            CkptRecover(ZTe_FAILED);
    }
    s_base = CineLookupType("textureLayer");
    return s_base;
}

} // namespace

extern "C" {

int32_t TextureLayerDefine(const char* category, const char* typeName, void* vectorType, uint32_t flags,
                           const TextureLayerFuncs* funcs)
{
    return CkptInner<int32_t>(0, [&] {
        const int32_t base = Base();
        // No lookup first: a lookup before the type is made fixes it as no type.
        const int32_t type = CineDefineType(0, base, typeName);
        if (type <= 0)
            CkptRecover(ZTe_FAILED);
        for (LayerType& t : Types())
            if (t.type == type) {
                t = {type, category, vectorType, flags, funcs};
                return type;
            }
        Types().push_back({type, category, vectorType, flags, funcs});
        return type;
    });
}

int32_t TextureLayerBaseType(void)
{
    return CkptInner<int32_t>(0, [] { return Base(); });
}

int TextureLayerTestBinItem(CineItem*, MeshBin*, CineItem*)
{
    return 1;
}

int TLayerIsOpaque(double opacity, int blend, CineItem*)
{
    return opacity >= 1.0 && blend == 0;
}

} // extern "C"
