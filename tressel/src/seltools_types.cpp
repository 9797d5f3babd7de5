// seltools_types.cpp -- the engine's selection types: their registration,
// compares and text forms, the "&item", "&clip" and "&channel" value types,
// the listeners that drop packets of destroyed elements, the module's start
// and stop, and the scene-wide selection calls.
//
// Sections: Compares, Texts, Value types, Listeners, Start and stop, Scene
// selection.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include <lingra/lang.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/imagecache.h>
#include <sollum/module.h>
#include <sollum/port.h>
#include <sollum/undo.h>
#include <sollum/value.h>
#include <sollum/zezefile.h>

#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/meshvmap.h>

#include <vantor/cmds2start.h>
#include <vantor/imap.h>
#include <vantor/sel.h>

#include <tressel/frame.h>

#include "seltools_internal.h"

SelToolsState g_seltools;

namespace {

ZtModuleCount s_module;
uint32_t s_initialType = SELTYPE_VERX;

template <class T>
int32_t Order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t OrderPtr(const void* a, const void* b)
{
    return Order(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
}

// --- Compares ---

int32_t ComparePointer(void* a, void* b)
{
    return OrderPtr(a, b);
}

int32_t CompareEdge(void* a, void* b)
{
    const auto* x = static_cast<const SelEdgePacket*>(a);
    const auto* y = static_cast<const SelEdgePacket*>(b);
    if (int32_t r = OrderPtr(x->vertex0, y->vertex0))
        return r;
    if (int32_t r = OrderPtr(x->vertex1, y->vertex1))
        return r;
    if (int32_t r = OrderPtr(x->polygon, y->polygon))
        return r;
    return OrderPtr(x->mesh, y->mesh);
}

int32_t ComparePolygon(void* a, void* b)
{
    const auto* x = static_cast<const SelPolygonPacket*>(a);
    const auto* y = static_cast<const SelPolygonPacket*>(b);
    if (int32_t r = OrderPtr(x->polygon, y->polygon))
        return r;
    return OrderPtr(x->mesh, y->mesh);
}

int32_t CompareVertex(void* a, void* b)
{
    const auto* x = static_cast<const SelVertexPacket*>(a);
    const auto* y = static_cast<const SelVertexPacket*>(b);
    if (int32_t r = OrderPtr(x->vertex, y->vertex))
        return r;
    if (int32_t r = OrderPtr(x->polygon, y->polygon))
        return r;
    return OrderPtr(x->mesh, y->mesh);
}

// Channels of one item: the higher index first.
int32_t CompareChannel(void* a, void* b)
{
    const auto* x = static_cast<const SelChannelPacket*>(a);
    const auto* y = static_cast<const SelChannelPacket*>(b);
    if (int32_t r = OrderPtr(x->item, y->item))
        return r;
    return Order(y->index, x->index);
}

int32_t CompareEnvKey(void* a, void* b)
{
    const auto* x = static_cast<const SelEnvKeyPacket*>(a);
    const auto* y = static_cast<const SelEnvKeyPacket*>(b);
    if (int32_t r = OrderPtr(x->key, y->key))
        return r;
    if (int32_t r = OrderPtr(x->envelope, y->envelope))
        return r;
    return Order(x->side, y->side);
}

int32_t CompareGradKey(void* a, void* b)
{
    const auto* x = static_cast<const SelGradKeyPacket*>(a);
    const auto* y = static_cast<const SelGradKeyPacket*>(b);
    if (int32_t r = Order(x->first, y->first))
        return r;
    return Order(x->second, y->second);
}

int32_t ComparePTag(void* a, void* b)
{
    const auto* x = static_cast<const SelPTagPacket*>(a);
    const auto* y = static_cast<const SelPTagPacket*>(b);
    if (int32_t r = Order(x->type, y->type))
        return r;
    const int r = LingraCompare(x->text ? x->text : "", y->text ? y->text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Paths name the same file only when they are equal byte for byte; others
// sort without regard to letter case, and byte order breaks the ties, so
// the order stays total.
int32_t ComparePath(void* a, void* b)
{
    const char* x = static_cast<const SelPathPacket*>(a)->path;
    const char* y = static_cast<const SelPathPacket*>(b)->path;
    if (FilePathsEqual(x, y))
        return 0;
    if (int r = strcasecmp(x, y))
        return r < 0 ? -1 : 1;
    const int r = strcmp(x, y);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// --- Texts ---

const char* Error(char* buffer, int size)
{
    snprintf(buffer, size_t(size), "*ERROR*");
    return buffer;
}

const char* VertexText(uint32_t, void* packet, char* buffer, int size)
{
    const auto* p = static_cast<const SelVertexPacket*>(packet);
    const int32_t index = SelToolsVertexIndex(p->mesh, p->vertex);
    if (index < 0)
        return Error(buffer, size);
    if (p->polygon) {
        const int32_t polygon = SelToolsPolygonIndex(p->mesh, p->polygon);
        if (polygon < 0)
            return Error(buffer, size);
        snprintf(buffer, size_t(size), "%d (disco of %d)", int(index), int(polygon));
        return buffer;
    }
    double at[3] = {};
    MeshVertexPos(p->mesh, p->vertex, at);
    snprintf(buffer, size_t(size), "%d [%f %f %f]", int(index), at[0], at[1], at[2]);
    return buffer;
}

const char* EdgeText(uint32_t, void* packet, char* buffer, int size)
{
    const auto* p = static_cast<const SelEdgePacket*>(packet);
    const int32_t a = SelToolsVertexIndex(p->mesh, p->vertex0);
    const int32_t b = SelToolsVertexIndex(p->mesh, p->vertex1);
    if (a < 0 || b < 0)
        return Error(buffer, size);
    if (p->polygon) {
        const int32_t polygon = SelToolsPolygonIndex(p->mesh, p->polygon);
        if (polygon < 0)
            return Error(buffer, size);
        snprintf(buffer, size_t(size), "%d, %d (disco of %d)", int(a), int(b), int(polygon));
        return buffer;
    }
    snprintf(buffer, size_t(size), "%d, %d", int(a), int(b));
    return buffer;
}

const char* PolygonText(uint32_t, void* packet, char* buffer, int size)
{
    const auto* p = static_cast<const SelPolygonPacket*>(packet);
    const int32_t index = SelToolsPolygonIndex(p->mesh, p->polygon);
    if (index < 0)
        return Error(buffer, size);
    snprintf(buffer, size_t(size), "%d", int(index));
    return buffer;
}

const char* CinemaText(uint32_t, void* packet, char* buffer, int size)
{
    const char* name = CinemaFilename(static_cast<Cinema*>(packet));
    snprintf(buffer, size_t(size), "%s", name && *name ? name : "(unnamed)");
    return buffer;
}

const char* TypeNameOf(CineItem* item)
{
    const char* name = item ? CineTypeName(CineItemType(item)) : nullptr;
    return name ? name : "";
}

const char* ChannelText(uint32_t, void* packet, char* buffer, int size)
{
    const auto* p = static_cast<const SelChannelPacket*>(packet);
    const char* name = CineChannelName(p->item, p->index);
    snprintf(buffer, size_t(size), "%s in %s", name ? name : "", TypeNameOf(p->item));
    return buffer;
}

const char* ItemText(uint32_t, void* packet, char* buffer, int size)
{
    auto* item = static_cast<CineItem*>(packet);
    const char* name = CineItemUniqueName(item);
    snprintf(buffer, size_t(size), "%s (%s)", name ? name : "", TypeNameOf(item));
    return buffer;
}

const char* PTagText(uint32_t, void* packet, char* buffer, int size)
{
    const auto* p = static_cast<const SelPTagPacket*>(packet);
    const char type[5] = {char(p->type >> 24), char(p->type >> 16), char(p->type >> 8), char(p->type), 0};
    snprintf(buffer, size_t(size), "%s (%s)", p->text ? p->text : "", type);
    return buffer;
}

uint32_t ItemSubtype(void* packet)
{
    return uint32_t(CineItemType(static_cast<CineItem*>(packet)));
}

const char* ItemSubtypeName(uint32_t subtype)
{
    return CineTypeName(int32_t(subtype));
}

uint32_t ItemSubtypeByName(const char* name)
{
    const int32_t type = CineLookupType(name);
    return type < 0 ? 0 : uint32_t(type);
}

// --- Value types ---

CineItem* ItemFromText(const char* text)
{
    Cinema* scene = FrameCurrentCinema();
    if (!scene || !text || !*text)
        return nullptr;
    return CineLookupItem(scene, text);
}

void ItemToText(CineItem* item, ExoTextBuf* text)
{
    const char* ident = item ? CineItemIdentString(item) : nullptr;
    snprintf(text->buffer, size_t(text->length), "%s", ident ? ident : "");
}

constexpr int32_t kClipType = 2; // "mediaClip"

bool IsClip(CineItem* item)
{
    return item && CineItemTestType(item, kClipType);
}

void* DecodeItem(const char* text)
{
    return ItemFromText(text);
}

void EncodeItem(void* pointer, ExoTextBuf* text)
{
    ItemToText(static_cast<CineItem*>(pointer), text);
}

void* ItemObject(void* pointer, void*)
{
    return pointer ? CineItemToExport(static_cast<CineItem*>(pointer)) : nullptr;
}

void* DecodeClip(const char* text)
{
    CineItem* item = ItemFromText(text);
    return IsClip(item) ? item : nullptr;
}

void EncodeClip(void* pointer, ExoTextBuf* text)
{
    auto* item = static_cast<CineItem*>(pointer);
    ItemToText(IsClip(item) ? item : nullptr, text);
}

void* ClipObject(void* pointer, void*)
{
    auto* item = static_cast<CineItem*>(pointer);
    return IsClip(item) ? CineItemToExport(item) : nullptr;
}

// "ident:channel": split at the last ':'; a channel that starts with a
// digit is an index below the item's channel count, otherwise a name.
SelChannelPacket ChannelFromText(const char* text)
{
    SelChannelPacket none = {nullptr, 0};
    const char* colon = text ? strrchr(text, ':') : nullptr;
    if (!colon)
        return none;
    std::string ident(text, size_t(colon - text));
    CineItem* item = ItemFromText(ident.c_str());
    if (!item)
        return none;
    const char* channel = colon + 1;
    int32_t index = -1;
    if (isdigit(static_cast<unsigned char>(*channel))) {
        char* end = nullptr;
        const long n = strtol(channel, &end, 10);
        if (n >= 0 && n < CineChannelCount(item))
            index = int32_t(n);
    } else if (*channel) {
        index = CineItemLookupChannel(item, channel);
    }
    if (index < 0)
        return none;
    return SelChannelPacket{item, index};
}

intptr_t ChannelQuery(ExoType*, void* value, int32_t op, void* arg)
{
    auto* p = static_cast<SelChannelPacket*>(value);
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT: {
        auto* buf = static_cast<ExoTextBuf*>(arg);
        if (!buf || !buf->buffer || buf->length < 1)
            return 0;
        buf->buffer[0] = 0;
        if (p->item) {
            const char* ident = CineItemIdentString(p->item);
            const char* name = CineChannelName(p->item, p->index);
            snprintf(buf->buffer, size_t(buf->length), "%s:%s", ident ? ident : "", name ? name : "");
        }
        return reinterpret_cast<intptr_t>(buf->buffer);
    }
    case EXOOP_RAW:
        return reinterpret_cast<intptr_t>(value);
    case EXOOP_KIND:
        return EXOKIND_OTHER;
    default:
        return 0;
    }
}

intptr_t ChannelModify(ExoType*, void* value, int32_t op, void* arg)
{
    auto* p = static_cast<SelChannelPacket*>(value);
    switch (op) {
    case EXOOP_TEXT:
    case EXOOP_RAWTEXT:
        *p = ChannelFromText(static_cast<const char*>(arg));
        return 1;
    case EXOOP_RAW:
    case EXOOP_COPY:
        *p = arg ? *static_cast<const SelChannelPacket*>(arg) : SelChannelPacket{nullptr, 0};
        return 1;
    case EXOOP_CLEAR:
        *p = SelChannelPacket{nullptr, 0};
        return 1;
    case EXOOP_COMPARE:
        return CompareChannel(p, arg);
    case EXOOP_SHUTDOWN:
        return 1;
    default:
        return -1;
    }
}

void* ChannelAlloc(ExoType*)
{
    return CkptInner<void*>(nullptr, [] { return StdAlloc(sizeof(SelChannelPacket)); });
}

void ChannelFree(ExoType*, void* value)
{
    if (value)
        FreeHeap(value, sizeof(SelChannelPacket));
}

ExoType s_channelType = {"&channel",   0, sizeof(SelChannelPacket), ChannelAlloc, ChannelFree, ChannelQuery,
                         ChannelModify};

void DefineValueTypes()
{
    ExoPointerDefine("&clip", DecodeClip, EncodeClip, ClipObject, nullptr);
    ExoPointerDefine("&item", DecodeItem, EncodeItem, ItemObject, nullptr);
    // Once per life of the value types: a restart finds its record.
    if (!(s_channelType.code && ExoTypeLookup(s_channelType.code, nullptr) == &s_channelType))
        ExoTypeDefine(&s_channelType);
}

// --- Listeners ---

int PurgeAll(void*, void*)
{
    return 1;
}

const uint32_t kSceneElements[] = {SELTYPE_VERX, SELTYPE_EDGE, SELTYPE_POLY, SELTYPE_PTAG,
                                   SELTYPE_ITEM, SELTYPE_CHAN, SELTYPE_VMAP};

// Inside a frame: a failure rolls the batch back.
void PurgeSceneElements()
{
    SelStartBatch();
    CkptArm0(0, SelAbortBatch);
    for (uint32_t type : kSceneElements)
        SelPurge(type, PurgeAll, nullptr);
    SelEndBatch();
}

void CinemaListener(void*, void*, uint32_t code, void* data)
{
    // Undo and redo restore the selection through its own undo.
    if (UndoSysState() & UNDO_UNDOING)
        return;
    CkptGuard(0, [&] {
        switch (code) {
        case 0x4001: // a modifier is destroyed
            SelRemoveElement(SELTYPE_MODS, data);
            break;
        case CINEV_ACTION_REMOVE:
            if (!CkptRecovering())
                SelRemoveElement(SELTYPE_ACTI, data);
            break;
        case CINEV_SCENE_REMOVE: {
            const bool selected = SelCheckElement(SELTYPE_CINE, data) != 0;
            SelRemoveElement(SELTYPE_CINE, data);
            if (selected)
                PurgeSceneElements();
            break;
        }
        case CINEV_ITEM_REMOVE: {
            auto* item = static_cast<CineItem*>(data);
            SelStartBatch();
            CkptArm0(0, SelAbortBatch);
            SelRemoveElement(SELTYPE_ITEM, item);
            for (int32_t i = CineChannelCount(item) - 1; i >= 0; --i) {
                SelChannelPacket p = {item, i};
                SelRemoveElement(SELTYPE_CHAN, &p);
            }
            SelEndBatch();
            break;
        }
        default:
            break;
        }
        return 0;
    });
}

void PurgeCaches()
{
    ILoadCachePurge();
    EvalStackPurge();
}

void CommandListener(void*, void*, uint32_t code, void*)
{
    if ((code & 0xF) == 1)
        PurgeCaches();
}

void SelectionListener(void*, void*, uint32_t code, void* data)
{
    if (code == SELEV_TIME) {
        PurgeCaches();
        return;
    }
    const auto* words = static_cast<const uint32_t*>(data);
    if (code == SELEV_DESELECT && words && words[0] == SELTYPE_PTAG && SelNumElements(SELTYPE_PTAG) == 0
        && g_seltools.tags)
        GoPoolReset(g_seltools.tags);
}

char s_listenerKey;

void DetachListeners(void*)
{
    GlobalPortDetach("cinema-db", &s_listenerKey);
    GlobalPortDetach("cmdsysglobal", &s_listenerKey);
    GlobalPortDetach("selglobal", &s_listenerKey);
}

// --- Start and stop ---

int ItemMaskFilter(void*, int32_t, uint32_t subtype)
{
    for (const int32_t* t = g_seltools.mask; *t; ++t)
        if (CineTypeTest(int32_t(subtype), *t))
            return 1;
    return 0;
}

struct TypeRow
{
    uint32_t code;
    const char* name;
    uint32_t size;
    SelCompareFn compare;
    SelPacketStringFn text;
};

const TypeRow kTypes[] = {
    {SELTYPE_CINE, "cinema", 0, ComparePointer, CinemaText},
    {SELTYPE_ITEM, "item", 0, ComparePointer, nullptr}, // its text comes after the value types
    {SELTYPE_EDGE, "edge", sizeof(SelEdgePacket), CompareEdge, EdgeText},
    {SELTYPE_POLY, "polygon", sizeof(SelPolygonPacket), ComparePolygon, PolygonText},
    {SELTYPE_VERX, "vertex", sizeof(SelVertexPacket), CompareVertex, VertexText},
    {SELTYPE_CHAN, "channel", sizeof(SelChannelPacket), CompareChannel, ChannelText},
    {SELTYPE_ACTI, "action", 0, ComparePointer, nullptr},
    {SELTYPE_MODS, "modifier", 0, ComparePointer, nullptr},
    {SELTYPE_PTCL, "particle", 0, ComparePointer, nullptr},
    {SELTYPE_ENVL, "envelope", 0, ComparePointer, nullptr},
    {SELTYPE_EKEY, "envkey", sizeof(SelEnvKeyPacket), CompareEnvKey, nullptr},
    {SELTYPE_GKEY, "gradkey", sizeof(SelGradKeyPacket), CompareGradKey, nullptr},
    {SELTYPE_PTAG, "ptag", sizeof(SelPTagPacket), ComparePTag, PTagText},
};

void RegisterTypes()
{
    for (const TypeRow& t : kTypes)
        SelRegisterType(t.code, t.name, t.size, t.compare, 1);
    SelRegisterSubtypes(SELTYPE_ITEM, ItemSubtype, ItemSubtypeName, ItemSubtypeByName);
    for (uint32_t code :
         {SELTYPE_EDGE, SELTYPE_POLY, SELTYPE_VERX, SELTYPE_ITEM, SELTYPE_PTAG, SELTYPE_CHAN, SELTYPE_CINE,
          SELTYPE_ACTI, SELTYPE_MODS, SELTYPE_PTCL, SELTYPE_ENVL, SELTYPE_EKEY, SELTYPE_GKEY})
        SelRegisterMessages(code, "selectionType");
    for (const TypeRow& t : kTypes)
        if (t.text)
            SelRegisterPacketToString(t.code, t.text);
}

void DestroyTags(void*)
{
    if (g_seltools.tags)
        GoPoolDestroy(g_seltools.tags);
    g_seltools.tags = nullptr;
}

void DestroyClient(void*)
{
    if (g_seltools.client)
        SelClientDestroy(g_seltools.client);
    g_seltools.client = nullptr;
}

void OnConfigEnable(void*)
{
    if (g_seltools.running)
        SelToolsLoadEnable();
}

void Start()
{
    // 1. The modules this one needs.
    ZtModuleRequire(CmdSysStartup, CmdSysShutdown);
    ZtModuleRequire(SelectionStartup, SelectionShutdown);
    ZtModuleRequire(PanesStartup, PanesShutdown);
    ZtModuleRequire(InputMapStartup, InputMapShutdown);
    // 2. The packet translations of "selPacket".
    SelToolsAddTranslations();
    // 3. Listeners.
    CkptArm1(0, DetachListeners, nullptr);
    GlobalPortAttach("cinema-db", &s_listenerKey, CinemaListener);
    GlobalPortAttach("cmdsysglobal", &s_listenerKey, CommandListener);
    GlobalPortAttach("selglobal", &s_listenerKey, SelectionListener);
    // 4. The notifier servers on global ports.
    SelToolsNotifyStart();
    // 5. The configuration's enable builds the loader class list.
    ConfigWaitForEnable(OnConfigEnable, nullptr);
    // 6. The types 'CINE' to 'PTAG'.
    RegisterTypes();
    // 7. Value types, then the item text form.
    DefineValueTypes();
    SelRegisterPacketToString(SELTYPE_ITEM, ItemText);
    // 8. The selection client of masked items.
    memset(g_seltools.mask, 0, sizeof g_seltools.mask);
    g_seltools.client = SelClientCreate(nullptr);
    CkptArm1(0, DestroyClient, nullptr);
    SelClientSetFilter(g_seltools.client, ItemMaskFilter);
    SelClientSetType(g_seltools.client, 0, SELTYPE_ITEM);
    // 9. File paths: not undoable, no message table.
    SelRegisterType(SELTYPE_FPTH, "filepath", sizeof(SelPathPacket), ComparePath, 0);
    // 10. Commands; the tag pool.
    g_seltools.tags = GoPoolCreate();
    CkptArm1(0, DestroyTags, nullptr);
    SelToolsDefineLoadCommands();
    // 11. The loader registry, the contexts and the item-mode listener.
    SelToolsLoadStart();
    CkptArm0(0, SelToolsLoadStop);
    SelToolsModesStart();
    g_seltools.running = true;
}

void Stop()
{
    g_seltools.running = false;
    DetachListeners(nullptr);
    SelToolsLoadStop();
    SelToolsModesStop();
    DestroyTags(nullptr);
    DestroyClient(nullptr);
    InputMapShutdown();
    PanesShutdown();
    CmdSysShutdown();
    SelectionShutdown();
}

} // namespace

int SelToolsStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, Start);
}

void SelToolsShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_module, Stop);
}

uint32_t SelSetInitialType(uint32_t type)
{
    s_initialType = type;
    return type;
}

uint32_t SelInitialType(void)
{
    return s_initialType;
}

SelPTagPacket* SelPTagPacketMake(SelPTagPacket* packet, uint32_t type, const char* text)
{
    if (!packet)
        return nullptr;
    packet->type = type;
    packet->text = g_seltools.tags ? GoPoolString(g_seltools.tags, text ? text : "") : nullptr;
    return packet;
}

void SelSetItemTypeMask(const int32_t* types)
{
    int n = 0;
    for (; types && types[n] && n < 31; ++n)
        g_seltools.mask[n] = types[n];
    for (; n < 32; ++n)
        g_seltools.mask[n] = 0;
}

SelClient* SelItemMaskClient(void)
{
    return g_seltools.client;
}

SelCompareFn SelToolsCompare(uint32_t type)
{
    if (type == SELTYPE_FPTH)
        return ComparePath;
    for (const TypeRow& t : kTypes)
        if (t.code == type)
            return t.compare;
    return nullptr;
}

void SelSetItemMeshFunction(SelItemMeshFn fn)
{
    g_seltools.itemMesh = fn;
}

// --- Element indexes ---
//
// The mesh's element index data is not built yet: an index is the
// element's place among the visible elements.

int32_t SelToolsVertexIndex(Mesh* mesh, MeshVertex* vertex)
{
    if (!mesh || !vertex || (vertex->head.sysFlags & MESH_SYS_DEAD))
        return -1;
    const int n = MeshNumVrts(mesh);
    for (int i = 0; i < n; ++i)
        if (MeshVrtByIndex(mesh, uint32_t(i)) == vertex)
            return i;
    return -1;
}

int32_t SelToolsPolygonIndex(Mesh* mesh, MeshPolygon* polygon)
{
    if (!mesh || !polygon || (polygon->head.sysFlags & MESH_SYS_DEAD))
        return -1;
    const int n = MeshNumPols(mesh);
    for (int i = 0; i < n; ++i)
        if (MeshPolByIndex(mesh, uint32_t(i)) == polygon)
            return i;
    return -1;
}

// --- Scene selection ---

int SelFlushCineElements(uint32_t flags)
{
    SelStartBatch();
    for (uint32_t type : kSceneElements) {
        if (type == SELTYPE_VMAP && (flags & 2))
            continue;
        if (flags & 1)
            SelPurge(type, PurgeAll, nullptr);
        else
            SelClear(type);
    }
    SelEndBatch();
    return 0;
}

namespace {

// A vertex-map packet stays while some mesh item of the current scene has a
// public map of its type and name.
int MapHeldByNoMesh(void*, void* packet)
{
    const auto* p = static_cast<const SelVMapPacket*>(packet);
    Cinema* scene = FrameCurrentCinema();
    if (!scene || !g_seltools.itemMesh)
        return 1;
    constexpr int32_t kMeshType = 4;
    for (CineItem* item = CineFirstItem(scene, kMeshType); item; item = CineNextItem(scene)) {
        Mesh* mesh = g_seltools.itemMesh(item);
        if (mesh && VMapFindPublic(mesh, p->type, p->name, 0))
            return 0;
    }
    return 1;
}

} // namespace

void SelSelectCinema(Cinema* scene)
{
    SelStartBatch();
    for (uint32_t type : {SELTYPE_VERX, SELTYPE_EDGE, SELTYPE_POLY, SELTYPE_PTAG, SELTYPE_ITEM, SELTYPE_CHAN})
        SelPurge(type, PurgeAll, nullptr);
    SelClear(SELTYPE_CINE);
    SelSelectElement(SELTYPE_CINE, scene);
    SelEndBatch();
    SelStartBatch();
    SelPurge(SELTYPE_VMAP, MapHeldByNoMesh, nullptr);
    SelEndBatch();
}
