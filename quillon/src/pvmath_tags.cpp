// pvmath_tags.cpp -- the kinds "tagLists", "elementID" and "uvPart": sorted
// polygon tag values with counts, element indices and connected parts, and
// UV islands; the selection-set string functions.
//
// Sections: tag lists; selection-set strings; element indices and parts;
// the mapped copy for islands; UV islands; the kinds.
#include <string.h>

#include <deque>
#include <map>
#include <vector>

#include <lingra/lang.h>
#include <sollum/ckpt.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/mathvec.h>
#include <sollum/ord.h>
#include <sollum/xtra.h>

#include <quillon/meshtag.h>
#include <quillon/meshvmap.h>
#include <quillon/pvmathgeom.h>
#include <quillon/pvmathtags.h>
#include <quillon/pvmathvb.h>

#include "mesh_internal.h"
#include "pvmath_internal.h"

namespace {

constexpr uint32_t kVerx = ZT_ID4('V', 'E', 'R', 'X');
constexpr uint32_t kPoly = ZT_ID4('P', 'O', 'L', 'Y');
constexpr uint32_t kPick = ZT_ID4('P', 'I', 'C', 'K');
constexpr uint16_t kHidden = 0x8000;

MeshMetaKind* s_tagKind;
MeshMetaKind* s_indexKind;
MeshMetaKind* s_uvKind;

} // namespace

// --- Tag lists ---

struct MeshTagList
{
    StrHash* counts; // value -> uint32_t count (heap); keys copied
    OrdArray values; // the hash's keys, sorted
    uint32_t type;
    int32_t all;
};

struct MeshTagLists
{
    OrdArray lists; // MeshTagList*, in the order of first request
    Mesh* mesh;
    MeshTagList* current; // fed alone by a pass, or null for all
};

namespace {

void FreeCount(void*, const char*, void* value)
{
    FreeHeap(value, sizeof(uint32_t));
}

void ClearCounts(MeshTagList* list)
{
    StrHashEnumerate(list->counts, FreeCount, nullptr);
    StrHashClear(list->counts);
    OrdFree(&list->values);
}

void FreeList(MeshTagList* list)
{
    if (list->counts) {
        ClearCounts(list);
        StrHashDestroy(list->counts);
    }
    OrdFree(&list->values);
    FreeHeap(list, sizeof(MeshTagList));
}

void Count(MeshTagList* list, const char* value, size_t length)
{
    char stack[64];
    std::vector<char> heap;
    char* key = stack;
    if (length >= sizeof stack) {
        heap.resize(length + 1);
        key = heap.data();
    }
    memcpy(key, value, length);
    key[length] = 0;
    if (auto* n = static_cast<uint32_t*>(StrHashLookup(list->counts, key))) {
        ++*n;
        return;
    }
    CkptInnerVoid([&] {
        auto* n = static_cast<uint32_t*>(StdAlloc(sizeof(uint32_t)));
        *n = 1;
        CkptArm2PS(0, StdFreeArm, n, sizeof(uint32_t));
        StrHashAdd(list->counts, key, n, 0);
    });
}

void Feed(MeshTagList* list, MeshPolygon* p)
{
    if (!list->all && (p->head.marks & kHidden))
        return;
    const char* tag = PTagGet(p, list->type);
    if (!tag)
        return;
    if (list->type != kPick) {
        Count(list, tag, strlen(tag));
        return;
    }
    for (const char* s = tag; *s;) {
        const char* end = strchr(s, ';');
        const size_t length = end ? static_cast<size_t>(end - s) : strlen(s);
        if (length > 0)
            Count(list, s, length);
        s += length;
        while (*s == ';')
            ++s;
    }
}

void PolygonPass(MeshTagLists* data)
{
    MeshForLivePolygons(data->mesh, 0, nullptr, [&](MeshPolygon* p) {
        if (data->current) {
            Feed(data->current, p);
            return;
        }
        for (uint32_t i = 0; i < data->lists.count; ++i)
            Feed(static_cast<MeshTagList*>(data->lists.items[i]), p);
    });
}

void AddKey(void* user, const char* key, void*)
{
    OrdAppend(static_cast<OrdArray*>(user), const_cast<char*>(key));
}

int CompareValues(const void* a, const void* b)
{
    return LingraCompare(static_cast<const char*>(a), static_cast<const char*>(b));
}

void Sort(MeshTagList* list)
{
    OrdFree(&list->values);
    StrHashEnumerate(list->counts, AddKey, &list->values);
    OrdSort(&list->values, CompareValues);
}

MeshTagList* ListOf(MeshTagLists* data, uint32_t type, int all)
{
    for (uint32_t i = 0; i < data->lists.count; ++i) {
        auto* list = static_cast<MeshTagList*>(data->lists.items[i]);
        if (list->type == type)
            return list;
    }
    auto* list = static_cast<MeshTagList*>(StdAlloc(sizeof(MeshTagList)));
    memset(list, 0, sizeof(MeshTagList));
    list->type = type;
    list->all = all;
    CkptFrame(
        [&] {
            list->counts = StrHashCreate(1);
            OrdAppend(&data->lists, list);
            data->current = list;
            PolygonPass(data);
            data->current = nullptr;
            Sort(list);
            return 0;
        },
        [&] {
            // A list counted or sorted halfway would answer wrong later: it
            // goes, and the next request makes it again.
            data->current = nullptr;
            OrdRemove(&data->lists, list, 0); // nothing when it was never appended
            FreeList(list);
            CkptPropagate();
            return 0;
        });
    return list;
}

void* TagCreate(Mesh* mesh)
{
    auto* data = static_cast<MeshTagLists*>(StdAlloc(sizeof(MeshTagLists)));
    memset(data, 0, sizeof(MeshTagLists));
    data->mesh = mesh;
    return data;
}

void TagDestroy(void* d)
{
    auto* data = static_cast<MeshTagLists*>(d);
    for (uint32_t i = 0; i < data->lists.count; ++i)
        FreeList(static_cast<MeshTagList*>(data->lists.items[i]));
    OrdFree(&data->lists);
    FreeHeap(data, sizeof(MeshTagLists));
}

int TagValidate(void* d, Mesh* mesh, uint32_t)
{
    auto* data = static_cast<MeshTagLists*>(d);
    data->mesh = mesh;
    for (uint32_t i = 0; i < data->lists.count; ++i)
        ClearCounts(static_cast<MeshTagList*>(data->lists.items[i]));
    data->current = nullptr;
    PolygonPass(data);
    for (uint32_t i = 0; i < data->lists.count; ++i)
        Sort(static_cast<MeshTagList*>(data->lists.items[i]));
    return 1;
}

// --- Selection-set strings ---

// The start of the name as a whole ";"-separated entry of the list, or null.
const char* FindEntry(const char* sets, const char* name, size_t length)
{
    for (const char* s = sets;;) {
        const char* end = strchr(s, ';');
        const size_t n = end ? static_cast<size_t>(end - s) : strlen(s);
        if (n == length && strncmp(s, name, length) == 0)
            return s;
        if (!end)
            return nullptr;
        s = end + 1;
    }
}

} // namespace

extern "C" {

MeshTagLists* MeshMPValidate(Mesh* mesh)
{
    return static_cast<MeshTagLists*>(MeshMetaValidate(s_tagKind, mesh));
}

const OrdArray* MeshPTagList(MeshTagLists* data, uint32_t type)
{
    return &ListOf(data, type, 0)->values;
}

const OrdArray* MeshPTagListAll(MeshTagLists* data, uint32_t type)
{
    return &ListOf(data, type, 1)->values;
}

const OrdArray* MeshMaterialList(MeshTagLists* data)
{
    return MeshPTagList(data, ZT_ID4('M', 'A', 'T', 'R'));
}
const OrdArray* MeshPartList(MeshTagLists* data)
{
    return MeshPTagList(data, ZT_ID4('P', 'A', 'R', 'T'));
}
const OrdArray* MeshSmoothingGroupList(MeshTagLists* data)
{
    return MeshPTagList(data, ZT_ID4('S', 'M', 'G', 'P'));
}
const OrdArray* MeshMaterialListAll(MeshTagLists* data)
{
    return MeshPTagListAll(data, ZT_ID4('M', 'A', 'T', 'R'));
}
const OrdArray* MeshPartListAll(MeshTagLists* data)
{
    return MeshPTagListAll(data, ZT_ID4('P', 'A', 'R', 'T'));
}
const OrdArray* MeshSmoothingGroupListAll(MeshTagLists* data)
{
    return MeshPTagListAll(data, ZT_ID4('S', 'M', 'G', 'P'));
}

int MeshTagCount(MeshTagLists* data, const char* value, uint32_t type)
{
    MeshTagList* list = ListOf(data, type, 0);
    if (value) {
        auto* n = static_cast<uint32_t*>(StrHashLookup(list->counts, value));
        return n ? static_cast<int>(*n) : 0;
    }
    int sum = 0;
    for (uint32_t i = 0; i < list->values.count; ++i)
        sum += static_cast<int>(*static_cast<uint32_t*>(
            StrHashLookup(list->counts, static_cast<const char*>(list->values.items[i]))));
    return sum;
}

int PickPTagFindName(const char* sets, const char* name)
{
    if (!sets || !name)
        return 0;
    return strcmp(sets, name) == 0 || FindEntry(sets, name, strlen(name)) ? 1 : 0;
}

int PickPTagRemoveName(const char* sets, const char* name, char* out)
{
    if (!sets || !name)
        return 0;
    if (strcmp(sets, name) == 0) {
        *out = 0;
        return 1;
    }
    const size_t length = strlen(name);
    const char* at = FindEntry(sets, name, length);
    if (!at)
        return 0;
    // The first name goes with the ";" after it, any other with the one
    // before it.
    const char* cut = at == sets ? at : at - 1;
    const char* rest = at + length;
    if (at == sets && *rest == ';')
        ++rest;
    const size_t head = static_cast<size_t>(cut - sets);
    memmove(out, sets, head);
    memmove(out + head, rest, strlen(rest) + 1);
    return 1;
}

} // extern "C"

// --- Element indices and parts ---

struct MeshElementIndex
{
    Mesh* mesh;
    XtraSlot* vertexSlot;  // two words: index, part
    XtraSlot* polygonSlot; // one word: index
    uint32_t vertexCount;
    uint32_t polygonCount;
    int32_t partCount;
};

namespace {

void* IndexCreate(Mesh* mesh)
{
    auto* data = static_cast<MeshElementIndex*>(StdAlloc(sizeof(MeshElementIndex)));
    memset(data, 0, sizeof(MeshElementIndex));
    CkptInnerVoid([&] {
        CkptArm2PS(0, StdFreeArm, data, sizeof(MeshElementIndex));
        data->vertexSlot = XtraAlloc(kVerx, MeshRootOf(mesh), 2 * sizeof(uint32_t), nullptr, nullptr);
        CkptArm1(
            0, [](void* s) { XtraFree(static_cast<XtraSlot*>(s)); }, data->vertexSlot);
        data->polygonSlot = XtraAlloc(kPoly, MeshRootOf(mesh), sizeof(uint32_t), nullptr, nullptr);
    });
    data->mesh = mesh;
    data->partCount = -1;
    return data;
}

void IndexDestroy(void* d)
{
    auto* data = static_cast<MeshElementIndex*>(d);
    XtraFree(data->vertexSlot);
    XtraFree(data->polygonSlot);
    FreeHeap(data, sizeof(MeshElementIndex));
}

int IndexValidate(void* d, Mesh* mesh, uint32_t)
{
    auto* data = static_cast<MeshElementIndex*>(d);
    data->mesh = mesh;
    data->vertexCount = data->polygonCount = 0;
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        if (auto* w = MeshSlotGet<uint32_t>(data->polygonSlot, &p->head))
            *w = data->polygonCount;
        ++data->polygonCount;
    });
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* v) {
        if (auto* w = MeshSlotGet<uint32_t>(data->vertexSlot, &v->head))
            w[0] = data->vertexCount;
        ++data->vertexCount;
    });
    data->partCount = -1;
    return 1;
}

void ComputeParts(MeshElementIndex* data)
{
    Mesh* mesh = data->mesh;
    MeshIC* ic = MeshICValidate(mesh);
    MeshForLiveVertices(mesh, 0, [](MeshVertex* v) { MeshMarkVertex(v, 0x80000); });
    int32_t n = 0;
    std::deque<MeshVertex*> queue;
    MeshForLiveVertices(mesh, 0, [&](MeshVertex* seed) {
        if (seed->head.marks & 0x8)
            return;
        queue.push_back(seed);
        while (!queue.empty()) {
            MeshVertex* v = queue.front();
            queue.pop_front();
            if (v->head.marks & 0x8)
                continue;
            if (auto* w = MeshSlotGet<uint32_t>(data->vertexSlot, &v->head))
                w[1] = static_cast<uint32_t>(n);
            MeshMarkVertex(v, 0x8);
            int count = 0;
            MeshVertex** around = ic ? MeshICVertexList(ic, v, &count) : nullptr;
            for (int i = 0; i < count; ++i)
                if (!(around[i]->head.marks & 0x8))
                    queue.push_back(around[i]);
        }
        ++n;
    });
    data->partCount = n;
}

} // namespace

extern "C" {

MeshElementIndex* MeshIndexValidate(Mesh* mesh)
{
    return static_cast<MeshElementIndex*>(MeshMetaValidate(s_indexKind, mesh));
}

int MeshVertexIndex(MeshElementIndex* data, MeshVertex* vertex)
{
    auto* w = MeshSlotGet<uint32_t>(data->vertexSlot, &vertex->head);
    return w ? static_cast<int>(w[0]) : -1;
}

int MeshPolygonIndex(MeshElementIndex* data, MeshPolygon* polygon)
{
    auto* w = MeshSlotGet<uint32_t>(data->polygonSlot, &polygon->head);
    return w ? static_cast<int>(*w) : -1;
}

int MeshVertexPart(MeshElementIndex* data, MeshVertex* vertex)
{
    if (data->partCount < 0)
        ComputeParts(data);
    auto* w = MeshSlotGet<uint32_t>(data->vertexSlot, &vertex->head);
    return w ? static_cast<int>(w[1]) : -1;
}

int MeshPolygonPart(MeshElementIndex* data, MeshPolygon* polygon)
{
    if (polygon->vertexCount == 0)
        return -1;
    return MeshVertexPart(data, polygon->vertexList[0]);
}

int MeshElementPartCount(MeshElementIndex* data)
{
    if (data->partCount < 0)
        ComputeParts(data);
    return data->partCount;
}

} // extern "C"

// --- The mapped copy for islands ---
//
// The tool pipe's mesh map is not here yet: this private copy splits each
// vertex once per distinct map value among its corners (corners without a
// value share one copy) and links each copied polygon to its source.

namespace {

struct MappedCopy
{
    std::vector<MeshPolygon*> source;            // copied polygon -> source polygon
    std::vector<std::vector<int>> corners;       // copied polygon -> copied vertices
    std::vector<std::vector<int>> polysOfVertex; // copied vertex -> copied polygons
};

void MakeMappedCopy(Mesh* mesh, VMap* map, MappedCopy& copy)
{
    const int dimension = VMapDimension(map);
    std::map<MeshVertex*, std::vector<std::pair<const float*, int>>> splits;
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        const int index = static_cast<int>(copy.source.size());
        copy.source.push_back(p);
        copy.corners.emplace_back();
        for (int i = 0; i < p->vertexCount; ++i) {
            MeshVertex* v = p->vertexList[i];
            const float* value = VMapEval(map, v, p);
            auto& known = splits[v];
            int id = -1;
            for (auto& entry : known) {
                const float* other = entry.first;
                if ((!value && !other) || (value && other && FVecEqual(value, other, dimension))) {
                    id = entry.second;
                    break;
                }
            }
            if (id < 0) {
                id = static_cast<int>(copy.polysOfVertex.size());
                copy.polysOfVertex.emplace_back();
                known.push_back({value, id});
            }
            copy.corners[static_cast<size_t>(index)].push_back(id);
            auto& users = copy.polysOfVertex[static_cast<size_t>(id)];
            if (users.empty() || users.back() != index)
                users.push_back(index);
        }
    });
}

} // namespace

// --- UV islands ---

struct MeshUVPartMap
{
    VMap* requested;
    VMap* map;
    XtraSlot* partSlot; // one word per polygon: the island from 1
    uint32_t islandSize;
    int32_t islandCount;
    uint32_t growth;
};

struct MeshUVParts
{
    OrdArray records; // MeshUVPartMap*
    Mesh* mesh;
};

namespace {

void ComputeIslands(MeshUVPartMap* record, Mesh* mesh)
{
    record->islandCount = 0;
    MeshForLivePolygons(mesh, 0, nullptr, [&](MeshPolygon* p) {
        if (auto* w = MeshSlotGet<uint32_t>(record->partSlot, &p->head))
            *w = 0;
    });
    MappedCopy copy;
    MakeMappedCopy(mesh, record->map, copy);
    enum : uint8_t { kAssigned = 0x20, kFront = 0x40, kGrown = 0x80 };
    std::vector<uint8_t> marks(copy.source.size(), 0);
    for (;;) {
        size_t seed = 0;
        while (seed < marks.size() && (marks[seed] & (kAssigned | kFront | kGrown)))
            ++seed;
        if (seed == marks.size())
            break;
        marks[seed] |= kFront;
        record->islandSize = 0;
        do {
            record->growth = 0;
            for (size_t p = 0; p < marks.size(); ++p) {
                if (!(marks[p] & kFront) || (marks[p] & kAssigned))
                    continue;
                if (!(marks[p] & kGrown)) {
                    ++record->islandSize;
                    for (int v : copy.corners[p])
                        for (int q : copy.polysOfVertex[static_cast<size_t>(v)])
                            if (!(marks[static_cast<size_t>(q)] & (kGrown | kFront | kAssigned))) {
                                marks[static_cast<size_t>(q)] |= kFront;
                                ++record->growth;
                            }
                }
                marks[p] = static_cast<uint8_t>((marks[p] | kGrown) & ~kFront);
            }
        } while (record->growth);
        if (record->islandSize == 0)
            break;
        ++record->islandCount;
        for (size_t p = 0; p < marks.size(); ++p)
            if (marks[p] & kGrown) {
                if (auto* w = MeshSlotGet<uint32_t>(record->partSlot, &copy.source[p]->head))
                    *w = static_cast<uint32_t>(record->islandCount);
                marks[p] = static_cast<uint8_t>((marks[p] & ~(kGrown | kFront)) | kAssigned);
            }
    }
}

void FreeRecord(MeshUVPartMap* record)
{
    XtraFree(record->partSlot);
    FreeHeap(record, sizeof(MeshUVPartMap));
}

void FreeRecords(MeshUVParts* parts)
{
    for (uint32_t i = 0; i < parts->records.count; ++i)
        FreeRecord(static_cast<MeshUVPartMap*>(parts->records.items[i]));
    OrdFree(&parts->records);
}

void* UVCreate(Mesh* mesh)
{
    auto* parts = static_cast<MeshUVParts*>(StdAlloc(sizeof(MeshUVParts)));
    memset(parts, 0, sizeof(MeshUVParts));
    parts->mesh = mesh;
    return parts;
}

void UVDestroy(void* d)
{
    auto* parts = static_cast<MeshUVParts*>(d);
    FreeRecords(parts);
    FreeHeap(parts, sizeof(MeshUVParts));
}

int UVValidate(void* d, Mesh* mesh, uint32_t bits)
{
    auto* parts = static_cast<MeshUVParts*>(d);
    parts->mesh = mesh;
    if (bits & 0x8) {
        FreeRecords(parts);
        return 1;
    }
    for (uint32_t i = 0; i < parts->records.count; ++i) {
        auto* record = static_cast<MeshUVPartMap*>(parts->records.items[i]);
        if (record->map)
            ComputeIslands(record, mesh);
    }
    return 1;
}

// --- The kinds ---

const MeshMetaHandlers kTagHandlers = {TagCreate, TagDestroy, TagValidate, nullptr, 0};
const MeshMetaHandlers kIndexHandlers = {IndexCreate, IndexDestroy, IndexValidate, nullptr, 0};
const MeshMetaHandlers kUVHandlers = {UVCreate, UVDestroy, UVValidate, nullptr, 0};

} // namespace

const MeshMetaHandlers* PVMathTagHandlers(const char* name, MeshMetaKind*** variable)
{
    if (strcmp(name, "tagLists") == 0) {
        *variable = &s_tagKind;
        return &kTagHandlers;
    }
    if (strcmp(name, "elementID") == 0) {
        *variable = &s_indexKind;
        return &kIndexHandlers;
    }
    if (strcmp(name, "uvPart") == 0) {
        *variable = &s_uvKind;
        return &kUVHandlers;
    }
    return nullptr;
}

extern "C" {

MeshUVPartMap* MeshUVPartValidate(Mesh* mesh, VMap* map)
{
    auto* parts = static_cast<MeshUVParts*>(MeshMetaValidate(s_uvKind, mesh));
    if (!parts)
        return nullptr;
    for (uint32_t i = 0; i < parts->records.count; ++i) {
        auto* record = static_cast<MeshUVPartMap*>(parts->records.items[i]);
        if (record->requested == map || record->map == map)
            return record;
    }
    return CkptInner<MeshUVPartMap*>(nullptr, [&] {
        auto* record = static_cast<MeshUVPartMap*>(StdAlloc(sizeof(MeshUVPartMap)));
        memset(record, 0, sizeof(MeshUVPartMap));
        CkptArm2PS(0, StdFreeArm, record, sizeof(MeshUVPartMap));
        record->requested = map;
        record->map = VMapFindForMesh(map, mesh);
        record->partSlot = XtraAlloc(kPoly, MeshRootOf(mesh), sizeof(uint32_t), nullptr, nullptr);
        CkptArm1(
            0, [](void* s) { XtraFree(static_cast<XtraSlot*>(s)); }, record->partSlot);
        if (record->map)
            ComputeIslands(record, mesh);
        OrdAppend(&parts->records, record);
        return record;
    });
}

int MeshPolygonUVPart(MeshUVPartMap* part, MeshPolygon* polygon)
{
    if (!part || !part->map)
        return 0;
    auto* w = MeshSlotGet<uint32_t>(part->partSlot, &polygon->head);
    return w ? static_cast<int>(*w) : 0;
}

int MeshUVPartCount(MeshUVPartMap* part)
{
    return part ? part->islandCount : 0;
}

// --- The island display buffer ---

namespace {

struct IslandFill
{
    AVBuffer* buffer;
    PolyVBuf* counter;
    PolyVBDesc* desc;
    MeshUVPartMap* part;
};

void FillEntry(void* data, MeshOTEntry* e)
{
    auto* f = static_cast<IslandFill*>(data);
    PolyVBufResetCount(f->counter);
    PolyVBufCountPoly(e->polygon, f->counter);
    const int n = f->desc->vertexCount;
    if (n <= 0)
        return;
    auto* values = static_cast<float*>(AVBGrab(f->buffer, e->vertexStart, n));
    if (!values)
        return;
    const float island = static_cast<float>(MeshPolygonUVPart(f->part, e->polygon));
    for (int i = 0; i < n; ++i)
        values[i] = island;
    AVBDrop(f->buffer);
}

} // namespace

AVBuffer* MeshVBGenerateUVPartAVB(Mesh* mesh, void* binKey, VMap* map)
{
    MeshOT* ot = MeshVBValidate(mesh);
    MeshUVPartMap* part = MeshUVPartValidate(mesh, map);
    if (!ot)
        return nullptr;
    MeshOTBin* bin = PVMathFindBin(ot->tables[1], binKey);
    if (!bin)
        bin = PVMathFindBin(ot->tables[0], binKey);
    if (!bin || bin->vertexCount <= 0)
        return nullptr;
    return CkptInner<AVBuffer*>(nullptr, [&] {
        AVBuffer* buffer = AVBCreateV(MeshVBGetAVBType(), bin->vertexCount, 1, nullptr);
        CkptArm1(
            0, [](void* b) { AVBDestroy(static_cast<AVBuffer*>(b)); }, buffer);
        PolyVBDesc desc{};
        desc.pass = POLYVB_SURFACE;
        desc.kind = POLYVB_POSITIONS;
        PolyVBuf* counter = PolyVBufCreate(mesh, &desc, 1);
        CkptArm1(
            1, [](void* c) { PolyVBufDestroy(static_cast<PolyVBuf*>(c)); }, counter);
        IslandFill fill{buffer, counter, &desc, part};
        AVBUpdateBegin(buffer, 0);
        PVMathWalkBin(bin, FillEntry, &fill);
        AVBUpdateEnd(buffer);
        return buffer;
    });
}

} // extern "C"
