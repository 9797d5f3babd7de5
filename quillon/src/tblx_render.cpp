// tblx_render.cpp -- the render item: the "render" and "polyRender" item
// types with the render settings as channels, the vertex-map types of the
// render, the four modifiers that fill the shader stacks of render items,
// lights and environments from their child texture layers, and the render
// camera link.
#include <math.h>
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/host.h>
#include <sollum/hygraph.h>
#include <sollum/xcom.h>

#include <quillon/cinema.h>
#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/meshvmap.h>
#include <quillon/tblx.h>

#include "iloc_internal.h"
#include "tblx_internal.h"

namespace {

constexpr int kNone = 0, kFloat = 1, kInt = 2, kRGB = 3;
constexpr int32_t kLayerType = 12;

// Hint tables: "&" limits are plain integers, "%" limits tenths of a thousandth.
const TextHint kMin0[] = {{0, "&min"}, {0, nullptr}};
const TextHint kMin1[] = {{1, "&min"}, {0, nullptr}};
const TextHint kMin4Max256[] = {{4, "&min"}, {256, "&max"}, {0, nullptr}};
const TextHint kMin1Max4096[] = {{1, "&min"}, {4096, "&max"}, {0, nullptr}};
const TextHint kMin1Max8[] = {{1, "&min"}, {8, "&max"}, {0, nullptr}};
const TextHint kMin1Max32[] = {{1, "&min"}, {32, "&max"}, {0, nullptr}};
const TextHint kMin1Max256[] = {{1, "&min"}, {256, "&max"}, {0, nullptr}};
const TextHint kMin0Max2[] = {{0, "&min"}, {2, "&max"}, {0, nullptr}};
const TextHint kIrrRate[] = {{1000, "%min"}, {0, nullptr}};
const TextHint kDispRate[] = {{2000, "%min"}, {0, nullptr}};
const TextHint kFineRate[] = {{1000, "%min"}, {20000, "%max"}, {0, nullptr}};
const TextHint kUnitPercent[] = {{0, "%min"}, {10000, "%max"}, {0, nullptr}};
const TextHint kGlobScope[] = {{0, "environment"}, {1, "geometry"}, {2, "volumetrics"}, {3, "all"}, {0, nullptr}};
const TextHint kGlobSubs[] = {{0, "none"}, {1, "giaffectsss"}, {2, "sssaffectgi"}, {3, "both"}, {0, nullptr}};
const TextHint kGlobCaus[] = {{0, "none"}, {1, "reflection"}, {2, "refraction"}, {3, "both"}, {0, nullptr}};
const TextHint kIrrGrads[] = {{0, "none"}, {1, "rotation"}, {2, "translation"}, {3, "both"}, {0, nullptr}};
const TextHint kIrrSamples[] = {{1, "s2"}, {2, "s4"}, {3, "s8"}, {4, "s16"}, {5, "s32"}, {6, "s64"}, {0, nullptr}};
const TextHint kIrrLName[] = {{0, "@zti"}, {0, nullptr}};
const TextHint kResUnit[] = {{0, "pixels"}, {1, "inches"}, {0, nullptr}};
const TextHint kRendType[] = {{0, "auto"}, {1, "scanline"}, {2, "raytrace"}, {0, nullptr}};
const TextHint kAA[] = {{0, "s1"},   {1, "s2"},   {2, "s4"},   {3, "s8"},    {4, "s16"},   {5, "s32"},
                        {6, "s64"},  {7, "s128"}, {8, "s256"}, {9, "s512"}, {10, "s1024"}, {0, nullptr}};
const TextHint kAAFilter[] = {{0, "box"}, {1, "triangle"}, {2, "gaussian"}, {3, "catmull"}, {4, "mitchell"},
                              {0, nullptr}};
const TextHint kBktOrder[] = {{0, "rows"}, {1, "columns"}, {2, "spiral"}, {3, "hilbert"}, {4, "random"},
                              {0, nullptr}};

// The value of a shader-stack channel: a new evaluation stack of the
// shader tree's type.
void* ShaderStackValue(CineItem*, int32_t, CineEval*)
{
    ExoType* type = ExoTypeLookup(0, "evalstack");
    if (!type)
        return nullptr;
    auto** holder = static_cast<EvalStack**>(ExoAlloc(type));
    if (holder && *holder)
        EvalStackSetType(*holder, "shaderStack");
    return holder;
}

// name, value type, storage, default, default kind, vector, hints, internal
// (the flag tag of globScope, causMult and fullBuff), constructor
const ILocChannelRow kRender[] = {
    {"ambColor", "color1", nullptr, 1.0, kFloat, kRGB, nullptr, 0, nullptr},
    {"ambRad", "light", nullptr, 0.05, kFloat, -1, nullptr, 0, nullptr},
    {"globEnable", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"globScope", "integer", nullptr, 3, kInt, -1, kGlobScope, 1, nullptr},
    {"globLimit", "integer", nullptr, 1, kInt, -1, kMin0, 0, nullptr},
    {"globRays", "integer", nullptr, 64, kInt, -1, kMin1, 0, nullptr},
    {"globRange", "distance", nullptr, 0.0, kFloat, -1, kMin0, 0, nullptr},
    {"globSubs", "integer", nullptr, 0, kInt, -1, kGlobSubs, 0, nullptr},
    {"globVols", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"globBump", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"globSuper", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"globReject", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"globCaus", "integer", nullptr, 2, kInt, -1, kGlobCaus, 0, nullptr},
    {"irrCache", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"irrCache2", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"irrDirect2", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"irrRays", "integer", nullptr, 256, kInt, -1, kMin1Max4096, 0, nullptr},
    {"irrRays2", "percent", nullptr, 0.25, kFloat, -1, kMin0, 0, nullptr},
    {"irrRate", "fpixel", nullptr, 2.5, kFloat, -1, kIrrRate, 0, nullptr},
    {"irrRatio", "float", nullptr, 6.0, kFloat, -1, kMin1, 0, nullptr},
    {"irrSmooth", "float", nullptr, 2.0, kFloat, -1, kMin1, 0, nullptr},
    {"irrVals", "integer", nullptr, 1, kInt, -1, kMin1Max8, 0, nullptr},
    {"irrGrads", "integer", nullptr, 3, kInt, -1, kIrrGrads, 0, nullptr},
    {"irrStart", "integer", nullptr, 5, kInt, -1, kIrrSamples, 0, nullptr},
    {"irrEnd", "integer", nullptr, 2, kInt, -1, kIrrSamples, 0, nullptr},
    {"irrWalk", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"irrLEnable", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"irrLName", "filepath", nullptr, 0, kNone, -1, kIrrLName, 0, nullptr},
    {"irrSEnable", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"irrSName", "filepath", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
    {"radCache", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"causEnable", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"causMult", "percent", nullptr, 1.0, kFloat, -1, nullptr, 1, nullptr},
    {"causTotal", "integer", nullptr, 100000, kInt, -1, kMin1, 0, nullptr},
    {"causLocal", "integer", nullptr, 32, kInt, -1, kMin4Max256, 0, nullptr},
    {"rayShadow", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"reflDepth", "integer", nullptr, 8, kInt, -1, kMin1Max32, 0, nullptr},
    {"refrDepth", "integer", nullptr, 8, kInt, -1, kMin1Max32, 0, nullptr},
    {"rayThresh", "percent", nullptr, 0.001, kFloat, -1, kMin0, 0, nullptr},
    {"unbiased", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"animNoise", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"rayAccel", "integer", nullptr, 255, kInt, -1, nullptr, 0, nullptr},
    {"batchSize", "integer", nullptr, 1, kInt, -1, kMin1Max256, 0, nullptr},
    {"multiGeo", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"subdAdapt", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"subdRate", "fpixel", nullptr, 10.0, kFloat, -1, kMin0, 0, nullptr},
    {"dispEnable", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"dispRate", "fpixel", nullptr, 1.0, kFloat, -1, kDispRate, 0, nullptr},
    {"dispRatio", "float", nullptr, 4.0, kFloat, -1, kMin1, 0, nullptr},
    {"edgeMin", "distance", nullptr, 0.0001, kFloat, -1, kMin0, 0, nullptr},
    {"dispSmooth", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"dispBump", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"shadeStack", "evalstack", nullptr, 0, kNone, -1, nullptr, 0, ShaderStackValue},
    {"binStack", "evalstack", nullptr, 0, kNone, -1, nullptr, 0, ShaderStackValue},
};

const ILocChannelRow kPolyRender[] = {
    {"first", "integer", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"last", "integer", nullptr, 120, kInt, -1, nullptr, 0, nullptr},
    {"step", "integer", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"resUnit", "integer", nullptr, 0, kInt, -1, kResUnit, 0, nullptr},
    {"dpi", "float", nullptr, 300.0, kFloat, -1, kMin0, 0, nullptr},
    {"resX", "pixel", nullptr, 720, kInt, -1, kMin0, 0, nullptr},
    {"resY", "pixel", nullptr, 480, kInt, -1, kMin0, 0, nullptr},
    {"pAspect", "float", nullptr, 1.0, kFloat, -1, kMin0, 0, nullptr},
    {"region", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"regX0", "percent", nullptr, 0.0, kFloat, -1, kUnitPercent, 0, nullptr},
    {"regX1", "percent", nullptr, 1.0, kFloat, -1, kUnitPercent, 0, nullptr},
    {"regY0", "percent", nullptr, 0.0, kFloat, -1, kUnitPercent, 0, nullptr},
    {"regY1", "percent", nullptr, 1.0, kFloat, -1, kUnitPercent, 0, nullptr},
    {"rendType", "integer", nullptr, 0, kInt, -1, kRendType, 0, nullptr},
    {"aa", "integer", nullptr, 3, kInt, -1, kAA, 0, nullptr},
    {"aaFilter", "integer", nullptr, 2, kInt, -1, kAAFilter, 0, nullptr},
    {"fineRate", "fpixel", nullptr, 0.25, kFloat, -1, kFineRate, 0, nullptr},
    {"fineThresh", "percent", nullptr, 0.1, kFloat, -1, kMin0, 0, nullptr},
    {"bktRefine", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"aRefine", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"mergeRad", "pixel", nullptr, 0, kInt, -1, kMin0Max2, 0, nullptr},
    {"mBlur", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"dof", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"stereo", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"bucketX", "pixel", nullptr, 32, kInt, -1, kMin4Max256, 0, nullptr},
    {"bucketY", "pixel", nullptr, 32, kInt, -1, kMin4Max256, 0, nullptr},
    {"bktOrder", "integer", nullptr, 3, kInt, -1, kBktOrder, 0, nullptr},
    {"bktReverse", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"bktWrite", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"bktSkip", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"fullBuff", "boolean", nullptr, 0, kInt, -1, nullptr, 1, nullptr},
    {"frmPasses", "integer", nullptr, 1, kInt, -1, kMin1, 0, nullptr},
};

// The render item's tableau source: registered, adding nothing until the
// render packets exist.
const TableauSourceFuncs kRenderSource = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void Package(const char* name, const ILocChannelRow* rows, int count)
{
    if (!CinePackageDefine(name))
        CkptRecover(ZTe_FAILED);
    ILocAddChannels(rows, count);
}

// --- The shader-stack modifiers --------------------------------------------------------

// What a modifier keeps: the items whose filters fill the stack, in order,
// and their attributes (-1 for an item whose filter channel holds no object).
struct StackNode
{
    CineItem* item;
    std::vector<CineItem*> inputs;
    std::vector<int32_t> attributes;
    int32_t output;
};

bool IsLayer(CineItem* item)
{
    return item && CineItemTestType(item, kLayerType);
}

bool IsRenderOutput(CineItem* item)
{
    const int32_t type = CineLookupType("renderOutput");
    return type > 0 && CineItemTestType(item, type);
}

bool IsGroup(CineItem* item)
{
    const int32_t type = CineLookupType("mask");
    return type > 0 && CineItemTestType(item, type);
}

// The layer's mask layer: its first "shadeLoc" link to a texture layer.
CineItem* MaskLayerOf(CineItem* layer)
{
    HyGraph* graph = TextureLayerHyGraph(CineItemContext(layer));
    const int32_t count = graph ? HyGraphFwdCount(graph, layer) : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* to = static_cast<CineItem*>(HyGraphFwdByIndex(graph, layer, i));
        if (IsLayer(to))
            return to;
    }
    return nullptr;
}

std::vector<CineItem*> Children(CineItem* item)
{
    OrdArray children{};
    CineItemCollectChildren(item, &children);
    std::vector<CineItem*> out(reinterpret_cast<CineItem**>(children.items),
                               reinterpret_cast<CineItem**>(children.items) + children.count);
    OrdFree(&children);
    return out;
}

// The items whose filters a modifier adds, in order: for the shading
// stacks each child layer but render outputs, its mask layer first; for the
// bin stack the child groups.
std::vector<CineItem*> StackInputs(CineItem* item, bool bins)
{
    std::vector<CineItem*> inputs;
    for (CineItem* child : Children(item)) {
        if (!IsLayer(child))
            continue;
        if (bins) {
            if (IsGroup(child))
                inputs.push_back(child);
            continue;
        }
        if (IsRenderOutput(child))
            continue;
        if (CineItem* mask = MaskLayerOf(child))
            inputs.push_back(mask);
        inputs.push_back(child);
    }
    return inputs;
}

// The attribute of an item's filter channel, or -1 while the channel holds
// no filter object (a text channel).
int32_t FilterAttribute(void* evaluation, CineItem* item, const char* channel)
{
    const int32_t index = CineItemLookupChannel(item, channel);
    if (index < 0)
        return -1;
    const auto* type = static_cast<const ExoType*>(CineChannelEvalType(item, index));
    if (!type || !type->name || strcmp(type->name, "string") == 0)
        return -1;
    return CineEval2AddChannel(evaluation, item, index, CINEMOD_READ);
}

struct StackKind
{
    const char* output; // null: by item type
    bool bins;
};

const StackKind kShadeKind = {nullptr, false};
const StackKind kBinKind = {"binStack", true};

const char* OutputChannel(CineItem* item)
{
    const int32_t light = CineLookupType("light");
    const int32_t env = CineLookupType("environment");
    if ((light > 0 && CineItemTestType(item, light)) || (env > 0 && CineItemTestType(item, env)))
        return "stack";
    return "shadeStack";
}

int StackTest(void*, CineItem*)
{
    return 1;
}

void* StackAllocate(void* client, void* evaluation, CineItem* item)
{
    const auto* kind = static_cast<const StackKind*>(client);
    auto* node = new StackNode();
    CkptArm1(0, [](void* p) { delete static_cast<StackNode*>(p); }, node);
    node->item = item;
    const char* output = kind->output ? kind->output : OutputChannel(item);
    node->output = CineEval2AddChannelName(evaluation, item, output, CINEMOD_WRITE);
    node->inputs = StackInputs(item, kind->bins);
    for (CineItem* input : node->inputs)
        node->attributes.push_back(FilterAttribute(evaluation, input, kind->bins ? "binFilter" : "filter"));
    return node;
}

void StackEvaluate(void*, void* data, void* attributes)
{
    auto* node = static_cast<StackNode*>(data);
    auto* stack = static_cast<EvalStack*>(CineEval2AttrWriteVal(attributes, node->output));
    if (!stack)
        CkptRecover(ZTe_FAILED);
    EvalStackSetType(stack, "shaderStack");
    for (int32_t attribute : node->attributes) {
        void* filter = attribute >= 0 ? CineEval2AttrReadVal(attributes, attribute) : nullptr;
        if (filter)
            EvalStackAddFilter(stack, XObjectAddRef(filter));
    }
}

int StackTestNode(void* client, void* data, CineItem* item)
{
    const auto* kind = static_cast<const StackKind*>(client);
    return StackInputs(item, kind->bins) == static_cast<StackNode*>(data)->inputs ? 1 : 0;
}

void StackFree(void*, void* data)
{
    delete static_cast<StackNode*>(data);
}

const ModifierFuncs kStackFuncs = {StackTest, StackAllocate, StackEvaluate, StackTestNode, StackFree,
                                   nullptr,   nullptr,       nullptr,       nullptr};

void DefineModifier(const char* name, const char* types, const char* graphs, const StackKind* kind)
{
    if (HostLookupServer("evalModifier", name, 0))
        return; // defined for the scene database's run
    if (!CineMod2Define(name, types, graphs, &kStackFuncs, const_cast<StackKind*>(kind)))
        CkptRecover(ZTe_FAILED);
}

// The scene's first render item, or null.
CineItem* RenderItemOf(Cinema* scene)
{
    return scene ? CineItemByIndex(scene, TBLX_TYPE_RENDER, 0) : nullptr;
}

} // namespace

void TblxDefineRenderTypes(void)
{
    if (!CinePackageFind("render")) {
        Package("render", kRender, static_cast<int>(sizeof kRender / sizeof kRender[0]));
        if (CineDefineType(TBLX_TYPE_RENDER, 0, "render") != TBLX_TYPE_RENDER)
            CkptRecover(ZTe_FAILED);
    }
    if (!CinePackageFind("polyRender")) {
        Package("polyRender", kPolyRender, static_cast<int>(sizeof kPolyRender / sizeof kPolyRender[0]));
        CkptMethod(TableauItemPackage("polyRender", &kRenderSource, nullptr));
        if (CineDefineType(0, TBLX_TYPE_RENDER, "polyRender") <= 0)
            CkptRecover(ZTe_FAILED);
    }
    static const struct
    {
        uint32_t code;
        const char* name;
        int flags;
    } kMaps[] = {{ZT_ID4('r', 'O', 'B', 'J'), "rend_objpos", 9},
                 {ZT_ID4('r', 'N', 'R', 'M'), "rend_normals", 8},
                 {ZT_ID4('r', 'S', 'H', 'D'), "rend_shading", 8}};
    for (const auto& map : kMaps)
        if (VMapTypeByName(map.name) != map.code && !VMapDefineType(map.code, map.name, 3, map.flags))
            CkptRecover(ZTe_FAILED);
}

void TblxStackInputs(CineItem* item, int bins, OrdArray* out)
{
    for (CineItem* input : StackInputs(item, bins != 0))
        if (!OrdAppend(out, input))
            CkptRecover(ZTe_OUTOFMEMORY);
}

void TblxDefineStackModifiers(void)
{
    DefineModifier("$env", "environment", "parent shadeLoc", &kShadeKind);
    DefineModifier("$light", "light", "parent shadeLoc", &kShadeKind);
    DefineModifier("$render", "polyRender", "parent shadeLoc", &kShadeKind);
    DefineModifier("$meshBin", "polyRender", "parent", &kBinKind);
}

extern "C" {

CineItem* RenderCamera(Cinema* scene)
{
    CineItem* render = RenderItemOf(scene);
    if (!render)
        return nullptr;
    HyGraph* graph = TextureLayerHyGraph(scene);
    if (graph && HyGraphFwdCount(graph, render) > 0)
        return static_cast<CineItem*>(HyGraphFwdByIndex(graph, render, 0));
    return CineItemByIndex(scene, ILOC_TYPE_CAMERA, 0);
}

void RenderSetCamera(Cinema* scene, CineItem* camera)
{
    CineItem* render = RenderItemOf(scene);
    HyGraph* graph = TextureLayerHyGraph(scene);
    if (!render || !graph || !camera || CineItemType(camera) != ILOC_TYPE_CAMERA || CineItemContext(camera) != scene)
        return;
    while (HyGraphFwdCount(graph, render) > 0)
        HyGraphDeleteLink(graph, render, HyGraphFwdByIndex(graph, render, 0));
    HyGraphAddLink(graph, render, camera);
}

} // extern "C"
