// clip_module.cpp -- the clip module: its start and stop, the clip item
// types and audio packages, the clip source objects of the still, sequence
// and blank types, the "$videoClip" modifier that fills a clip's image
// stack, and the listener that purges cached images of clips no longer used.
//
// Sections: channels and types; clip sources; the modifier; the cache
// listener; start and stop; exported.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/hygraph.h>
#include <sollum/image.h>
#include <sollum/imagecache.h>
#include <sollum/imagestack.h>
#include <sollum/module.h>
#include <sollum/mt.h>
#include <sollum/port.h>
#include <sollum/texthint.h>
#include <sollum/timesys.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/clip.h>
#include <quillon/evalmod.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/tblx.h>

#include "clip_internal.h"

ClipState g_clip;

namespace {

ZtModuleCount s_module;

// --- Channels and types ---------------------------------------------------------------------

// One channel of a definition table.
struct Channel
{
    const char* name;
    const char* type;
    const char* storage; // null: the value type
    bool integer;
    double value;
    int vector; // -1: none
    const TextHint* hints;
    CineChannelEvalFn ctor;
};

const TextHint kEndBehavior[] = {{VIDEOSEQ_HOLD, "hold"}, {VIDEOSEQ_REPEAT, "repeat"}, {VIDEOSEQ_PINGPONG, "pingpong"},
                                 {0, nullptr}};

// The "imageStack" channel's value in an evaluation: a new image stack.
void* ImageStackValue(CineItem*, int32_t, CineEval*)
{
    ExoType* type = ExoTypeLookup(0, "evalstack");
    if (!type)
        return nullptr;
    auto** holder = static_cast<EvalStack**>(ExoAlloc(type));
    if (holder && *holder)
        EvalStackSetType(*holder, "imageStack");
    return holder;
}

void Define(const char* package, const std::vector<Channel>& channels)
{
    if (!CinePackageDefine(package))
        CkptRecover(ZTe_FAILED);
    std::vector<CineChannelTag> tags;
    for (const Channel& c : channels) {
        tags.push_back({CINECHAN_BEGIN, c.name, 0, 0.0, c.type});
        if (c.storage)
            tags.push_back({CINECHAN_STORAGE, c.storage, 0, 0.0, nullptr});
        if (c.integer)
            tags.push_back({CINECHAN_INTEGER, nullptr, static_cast<int32_t>(c.value), 0.0, nullptr});
        else
            tags.push_back({CINECHAN_DEFAULT, nullptr, 0, c.value, nullptr});
        if (c.vector >= 0)
            tags.push_back({CINECHAN_VECTOR, nullptr, c.vector, 0.0, nullptr});
        if (c.hints)
            tags.push_back({CINECHAN_HINTS, nullptr, 0, 0.0, c.hints});
        if (c.ctor)
            tags.push_back({CINECHAN_EVAL, nullptr, 0, 0.0, reinterpret_cast<const void*>(c.ctor)});
    }
    tags.push_back({CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr});
    if (tags.size() > 1 && !CinePackageAddChannelTags(nullptr, tags.data(), static_cast<int>(tags.size())))
        CkptRecover(ZTe_FAILED);
}

void Type(int32_t code, int32_t super)
{
    if (CineDefineType(code, super, nullptr) < 0)
        CkptRecover(ZTe_FAILED);
}

// --- Clip sources ----------------------------------------------------------------------------

// The pair of clip functions of a source type.
struct SourceFuncs
{
    int32_t (*declare)(void* evaluation, CineItem* item);
    void* (*make)(void* attributes, int32_t first, CineItem* item);
};

struct Source
{
    CineItem* item;
    const SourceFuncs* funcs;
};

const char* AttrText(void* attributes, int32_t index)
{
    auto* text = static_cast<const char*>(CineEval2AttrReadVal(attributes, index));
    return text ? text : "";
}

int32_t StillDeclare(void* evaluation, CineItem* item)
{
    return CineEval2AddChannelName(evaluation, item, "filename", CINEMOD_READ);
}

void* StillMake(void* attributes, int32_t first, CineItem* item)
{
    return ClipStillFilter(item, AttrText(attributes, first));
}

int32_t SequenceDeclare(void* evaluation, CineItem* item)
{
    const int32_t first = CineEval2AddTime(evaluation);
    for (const char* name : {"pattern", "fps", "firstFrame", "lastFrame", "startFrame", "endBehavior"})
        CineEval2AddChannelName(evaluation, item, name, CINEMOD_READ);
    return first;
}

void* SequenceMake(void* a, int32_t i, CineItem* item)
{
    const std::string pattern = AttrText(a, i + 1);
    const double time = CineEval2AttrGetFloat(a, i);
    const double rate = CineEval2AttrGetFloat(a, i + 2) * TimeGlobalFPS();
    const int first = CineEval2AttrGetInt(a, i + 3), last = CineEval2AttrGetInt(a, i + 4);
    const int start = CineEval2AttrGetInt(a, i + 5), end = CineEval2AttrGetInt(a, i + 6);
    std::string resolved;
    bool hadPattern = false;
    if (!ClipResolve(pattern.c_str(), time, rate, first, last, start, end, &resolved, nullptr, &hadPattern))
        resolved.clear();
    return ClipSequenceFilter(item, pattern.c_str(), time, rate, first, last, start, end, resolved.c_str());
}

int32_t BlankDeclare(void* evaluation, CineItem* item)
{
    int32_t first = -1;
    for (const char* name :
         {"width", "height", "color.R", "color.G", "color.B", "color.A", "pixelType", "hasAlpha", "isGrey"}) {
        const int32_t index = CineEval2AddChannelName(evaluation, item, name, CINEMOD_READ);
        if (first < 0)
            first = index;
    }
    return first;
}

void* BlankMake(void* a, int32_t i, CineItem*)
{
    ClipBlank blank{};
    blank.width = CineEval2AttrGetInt(a, i);
    blank.height = CineEval2AttrGetInt(a, i + 1);
    for (int c = 0; c < 4; ++c)
        blank.colour[c] = static_cast<float>(CineEval2AttrGetFloat(a, i + 2 + c));
    const int channels = CineEval2AttrGetInt(a, i + 7) ? 4 : (CineEval2AttrGetInt(a, i + 8) ? 1 : 3);
    blank.format = (CineEval2AttrGetInt(a, i + 6) ? ZT_PIXFMT_FLOAT : 0) + channels;
    return ClipBlankFilter(blank);
}

const SourceFuncs kStillFuncs = {StillDeclare, StillMake};
const SourceFuncs kSequenceFuncs = {SequenceDeclare, SequenceMake};
const SourceFuncs kBlankFuncs = {BlankDeclare, BlankMake};

Source* SourceOf(void* self)
{
    return static_cast<Source*>(XObjectPtr(self));
}

ZTresult S_Declare(void* self, void* evaluation, int32_t* first) noexcept
{
    *first = -1;
    return CkptBoundary([&]() -> ZTresult {
        Source* s = SourceOf(self);
        const int32_t index = s->funcs->declare(evaluation, s->item);
        if (index < 0)
            return ZTe_FAILED;
        *first = index;
        return ZTe_OK;
    });
}

ZTresult S_Make(void* self, void* attributes, int32_t first, void** filter) noexcept
{
    *filter = nullptr;
    return CkptBoundary([&]() -> ZTresult {
        Source* s = SourceOf(self);
        *filter = s->funcs->make(attributes, first, s->item);
        return *filter ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult S_Reserved(void*) noexcept
{
    return ZTe_OK;
}

IZtClipSourceTable s_sourceTable = {nullptr, nullptr, nullptr, S_Declare, S_Make, S_Reserved};

void FreeSource(void* data)
{
    FreeHeap(data, sizeof(Source));
}

void* SourceQuery(CineItem* item, void* data, const ZtGUID* guid)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* s = static_cast<Source*>(StdAlloc(sizeof(Source)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(Source));
        s->item = item;
        s->funcs = static_cast<const SourceFuncs*>(data);
        return static_cast<void*>(XObjectAllocate("clip.video", s, guid));
    });
}

// --- The modifier -------------------------------------------------------------------------------

struct Node
{
    CineItem* item;
    IZtClipSource* source;
    int32_t first;
};

int ModTest(void*, CineItem* item)
{
    return CineItemSupportIfc(item, g_clip.clipSource);
}

void ModFree(void*, void* data);

void* ModAllocate(void*, void* evaluation, CineItem* item)
{
    void* made = CkptInner<void*>(nullptr, [&] {
        auto* node = static_cast<Node*>(StdAlloc(sizeof(Node)));
        CkptArm2PS(0, StdFreeArm, node, sizeof(Node));
        node->item = item;
        node->source = static_cast<IZtClipSource*>(CineItemInterface(item, g_clip.clipSource));
        if (!node->source)
            CkptRecover(ZTe_NOINTERFACE);
        CkptArm1(0, [](void* s) { XObjectRelease(s); }, node->source);
        CineEval2AddChannelName(evaluation, item, "imageStack", CINEMOD_READ | CINEMOD_WRITE);
        for (const char* name : {"alphaMode", "interlace", "fps"})
            CineEval2AddChannelName(evaluation, item, name, CINEMOD_READ);
        CineEval2AddTime(evaluation);
        CkptMethod(node->source->table->DeclareInputs(node->source, evaluation, &node->first));
        return static_cast<void*>(node);
    });
    // Freed with the caller's frame until the modifier's node holds it.
    if (made)
        CkptArm1(0, [](void* node) { ModFree(nullptr, node); }, made);
    return made;
}

// Field parity of the interlace filter: 1 for a positive "interlace",
// inverted in the second half of each frame.
int Parity(int interlace, double fps, double time)
{
    int parity = interlace > 0 ? 1 : 0;
    const float x = static_cast<float>(fps * time);
    if (x - truncf(x) >= 0.5f)
        parity = !parity;
    return parity;
}

void ModEvaluate(void*, void* data, void* attributes)
{
    auto* node = static_cast<Node*>(data);
    auto* stack = static_cast<EvalStack*>(CineEval2AttrWriteVal(attributes, 0));
    if (!stack)
        CkptRecover(ZTe_FAILED);
    // An output starts at the value type's reset value: a stack of no type.
    EvalStackSetType(stack, "imageStack");
    void* filter = nullptr;
    CkptMethod(node->source->table->MakeSource(node->source, attributes, node->first, &filter));
    ImageStackAddFilter(stack, filter);
    if (CineEval2AttrGetInt(attributes, 1) == 0)
        ImageStackAddFilter(stack, ClipAlphaFilter(0));
    if (const int interlace = CineEval2AttrGetInt(attributes, 2))
        ImageStackAddFilter(stack, ClipInterlaceFilter(Parity(interlace, CineEval2AttrGetFloat(attributes, 3),
                                                              CineEval2AttrGetFloat(attributes, 4))));
}

void ModFree(void*, void* data)
{
    auto* node = static_cast<Node*>(data);
    if (node->source)
        XObjectRelease(node->source);
    FreeHeap(node, sizeof(Node));
}

const ModifierFuncs kModifier = {ModTest, ModAllocate, ModEvaluate, nullptr, ModFree, nullptr, nullptr, nullptr, nullptr};

// --- The cache listener -----------------------------------------------------------------------

// Drops the cached stack images of a still's file or a sequence's pattern.
void Purge(CineItem* item)
{
    if (!item || !CineItemTestType(item, CLIP_TYPE_MEDIA))
        return;
    const int32_t type = CineItemType(item);
    const char* channel = type == ClipStillType() ? "filename" : (type == ClipSequenceType() ? "pattern" : nullptr);
    if (!channel)
        return;
    CineAction* edit = CineActionGetDefault(CineItemContext(item), kClipEditAction);
    const std::string name = edit ? ClipActionText(edit, item, channel) : std::string();
    if (!name.empty())
        ImageCachePurgeByName(name.c_str());
}

void OnCinema(void*, void*, uint32_t code, void* data)
{
    CkptGuard(0, [&] {
        if (code == CINEV_SCENE_REMOVE) {
            auto* scene = static_cast<Cinema*>(data);
            const int n = CineItemCount(scene, CLIP_TYPE_MEDIA);
            for (int i = 0; i < n; ++i)
                Purge(CineItemByIndex(scene, CLIP_TYPE_MEDIA, i));
        } else if (code == CINEV_ITEM_REMOVE) {
            Purge(static_cast<CineItem*>(data));
        } else if (code == CINEV_LINK_REMOVE) {
            auto* link = static_cast<CineLinkEvent*>(data);
            CineItem* to = link ? link->to : nullptr;
            if (!to || !CineItemTestType(to, CLIP_TYPE_MEDIA))
                return 0;
            HyGraph* graph = TextureLayerHyGraph(CineItemContext(to));
            if (!graph || HyGraphRevCount(graph, to) == 0)
                Purge(to);
        }
        return 0;
    });
}

// --- Start and stop ---------------------------------------------------------------------------

const ZtGUID* Guid(const char* text)
{
    const ZtGUID* guid = GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

void DefineTypes()
{
    // The types last as long as the scene database's run.
    if (CinePackageFind("mediaClip"))
        return;
    Define("mediaClip", {{"playback", "time", nullptr, false, 0.0, -1, nullptr, nullptr}});
    Type(CLIP_TYPE_MEDIA, 0);
    Define("videoClip", {{"imageStack", "evalstack", "image", false, 0.0, -1, nullptr, ImageStackValue},
                         {"interlace", "integer", nullptr, true, 0, -1, nullptr, nullptr},
                         {"alphaMode", "integer", nullptr, true, 1, -1, nullptr, nullptr},
                         {"fps", "float", nullptr, false, 1.0, -1, nullptr, nullptr}});
    Type(CLIP_TYPE_VIDEO, CLIP_TYPE_MEDIA);
    Define(CLIP_TYPE_STILL_NAME, {{"filename", "filepath", "filepath", false, 0.0, -1, nullptr, nullptr},
                                  {"format", "string", "string", false, 0.0, -1, nullptr, nullptr}});
    CkptRecover(CinePackageAddQueryFunc(nullptr, SourceQuery, const_cast<SourceFuncs*>(&kStillFuncs), g_clip.clipSource));
    Type(0, CLIP_TYPE_VIDEO);
    Define(CLIP_TYPE_SEQUENCE_NAME, {{"pattern", "string", "string", false, 0.0, -1, nullptr, nullptr},
                                     {"firstFrame", "integer", nullptr, true, 0, -1, nullptr, nullptr},
                                     {"lastFrame", "integer", nullptr, true, 0, -1, nullptr, nullptr},
                                     {"startFrame", "integer", nullptr, true, 0, -1, nullptr, nullptr},
                                     {"endBehavior", "integer", nullptr, true, 0, -1, kEndBehavior, nullptr}});
    CkptRecover(
        CinePackageAddQueryFunc(nullptr, SourceQuery, const_cast<SourceFuncs*>(&kSequenceFuncs), g_clip.clipSource));
    Type(0, CLIP_TYPE_VIDEO);
    Define(CLIP_TYPE_BLANK_NAME, {{"width", "integer", nullptr, true, 640, -1, nullptr, nullptr},
                                  {"height", "integer", nullptr, true, 480, -1, nullptr, nullptr},
                                  {"color", "color1", nullptr, false, 0.0, 4, nullptr, nullptr},
                                  {"pixelType", "integer", nullptr, true, 0, -1, nullptr, nullptr},
                                  {"hasAlpha", "integer", nullptr, true, 0, -1, nullptr, nullptr},
                                  {"isGrey", "integer", nullptr, true, 0, -1, nullptr, nullptr}});
    CkptRecover(CinePackageAddQueryFunc(nullptr, SourceQuery, const_cast<SourceFuncs*>(&kBlankFuncs), g_clip.clipSource));
    Type(0, CLIP_TYPE_VIDEO);
    Define("audioClip", {{"volume", "percent", nullptr, false, 1.0, -1, nullptr, nullptr}});
    Define("audioFile", {});
    Define("audioTone", {{"frequency", "float", nullptr, false, 0.0, -1, nullptr, nullptr},
                         {"waveform", "percent", nullptr, false, 0.0, -1, nullptr, nullptr}});
}

void DefineObjects()
{
    if (!XCOMSetPacket("clip.video", 0, nullptr, FreeSource)) {
        XCOMDefineObject("clip.video", nullptr);
        XCOMSetPacket("clip.video", 0, nullptr, FreeSource);
        XCOMAddInterface("clip.video", g_clip.clipSource, &s_sourceTable);
    }
    ClipDefineFilters();
}

void DetachCinema()
{
    GlobalPortDetach("cinema-db", &g_clip.cinemaKey);
}

void Start()
{
    if (!CinemaStartup())
        CkptRecover(CkptLatchCode());
    CkptArm0(0, [] { CinemaShutdown(); });
    ZtModuleRequire(ImageStartup, ImageShutdown);
    g_clip.clipSource = Guid(ZT_GUID_CLIPSOURCE);
    g_clip.indexed = Guid(ZT_GUID_INDEXEDIMAGE);
    g_clip.evalFilter = Guid(EVAL_GUID_FILTER);
    g_clip.imageFilter = Guid(ZT_GUID_IMAGEFILTER);
    g_clip.metrics = Guid(ZT_GUID_IMAGEFILTERMETRICS);
    DefineTypes();
    if (!CineMod2Define("$videoClip", "videoClip", nullptr, &kModifier, nullptr))
        CkptRecover(ZTe_FAILED);
    DefineObjects();
    ClipCineRegister();
    CkptArm0(0, ClipCineUnregister);
    if (!GlobalPortAttach("cinema-db", &g_clip.cinemaKey, OnCinema))
        CkptRecover(ZTe_FAILED);
    CkptArm0(0, DetachCinema);
    GlobalPortSetFilter("cinema-db", &g_clip.cinemaKey, 0x12000, 0);
    g_clip.sequenceSemaphore = MTCreateSemaphore(1, 1);
    if (!g_clip.sequenceSemaphore)
        CkptRecover(ZTe_OUTOFMEMORY);
}

} // namespace

// --- Shared helpers --------------------------------------------------------------------------

int32_t ClipChannel(CineItem* item, const char* name)
{
    const int32_t channel = CineItemLookupChannel(item, name);
    if (channel < 0)
        CkptRecover(ZTe_NOTFOUND);
    return channel;
}

int32_t ClipStillType()
{
    return CineLookupType(CLIP_TYPE_STILL_NAME);
}

int32_t ClipSequenceType()
{
    return CineLookupType(CLIP_TYPE_SEQUENCE_NAME);
}

int32_t ClipBlankType()
{
    return CineLookupType(CLIP_TYPE_BLANK_NAME);
}

std::string ClipActionText(CineAction* action, CineItem* item, const char* channel)
{
    const int32_t index = CineItemLookupChannel(item, channel);
    const char* text = index >= 0 ? static_cast<const char*>(CineActionValueCust(action, item, index)) : nullptr;
    return text ? text : "";
}

// --- Exported -----------------------------------------------------------------------------------

extern "C" {

int ClipStartup(void)
{
    return ZtModuleStart(s_module, Start);
}

void ClipShutdown(void)
{
    ZtModuleStop(s_module, [] {
        ClipSequenceStop();
        MTDestroySemaphore(g_clip.sequenceSemaphore);
        g_clip.sequenceSemaphore = nullptr;
        DetachCinema();
        ClipCineUnregister();
        ImageShutdown();
        CinemaShutdown();
    });
}

void ImageStackAddAlphaFilter(EvalStack* stack, int alphaOnly)
{
    CkptInnerVoid([&] { ImageStackAddFilter(stack, ClipAlphaFilter(alphaOnly)); });
}

void VideoClipMetrics(CineEval* eval, CineItem* item, ImageMetrics* metrics)
{
    const int32_t channel = item ? CineItemLookupChannel(item, "imageStack") : -1;
    auto* stack = channel >= 0 ? static_cast<EvalStack*>(CineEvalChannelVal(eval, item, channel)) : nullptr;
    if (stack)
        ImageStackFetchMetrics(stack, metrics);
}

void* VideoClipPreviewEvaluate(CineEval* eval, CineItem* item, int width, int height, ImageMetrics* metrics)
{
    const int32_t channel = item ? CineItemLookupChannel(item, "imageStack") : -1;
    auto* stack = channel >= 0 ? static_cast<EvalStack*>(CineEvalChannelVal(eval, item, channel)) : nullptr;
    if (!stack)
        return nullptr;
    void* image = ImageStackEvaluate(stack, width, height, IMAGESTACK_EXACT);
    if (metrics)
        ImageStackFetchMetrics(stack, metrics);
    return image;
}

double ClipDuration(CineItem*)
{
    return 0.0;
}

void ClipSetDuration(CineItem*, double) {}

int AudioClipBitRate(CineItem*)
{
    return 0;
}

void AudioClipSetBitRate(CineItem*, int)
{
    DBprintf("this function is undefined.\n");
}

} // extern "C"
