// mesh_block.cpp -- the mesh block format (meshblock.h): MeshWrite and
// MeshRead.
//
// Sections: descriptors; writing; reading.
#include <string.h>

#include <vector>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/reftab.h>
#include <sollum/stream.h>

#include <quillon/meshblock.h>

#include "mesh_internal.h"

namespace {

// --- Descriptors ---------------------------------------------------------------------

constexpr uint32_t kPad = 9999;
constexpr uint32_t kNone = 0xFFFFFFFFu; // an element the tables do not know
constexpr int kNameBuffer = 512;

enum { BLOCK_POLYGONS = 1, BLOCK_TAGS = 2, BLOCK_VMAP = 3 };
enum { VALUE_TYPE = 1, VALUE_NAME = 2 };

const BlockDesc kMeshBlocks[] = {{kPad, "-p-a-d-"},
                                 {BLOCK_POLYGONS, "polygons"},
                                 {BLOCK_TAGS, "tags"},
                                 {BLOCK_VMAP, "vmap"},
                                 {0, nullptr}};
const BlockDesc kValueBlocks[] = {
    {kPad, "-p-a-d-"}, {VALUE_TYPE, "type"}, {VALUE_NAME, "name"}, {0, nullptr}};
const BlockDesc kTypeBlock[] = {{kPad, "-p-a-d-"}, {VALUE_TYPE, "type"}, {0, nullptr}};
const BlockDesc kNameBlock[] = {{kPad, "-p-a-d-"}, {VALUE_NAME, "name"}, {0, nullptr}};
const BlockDesc kTagTypes[] = {{kPad, "-p-a-d-"},
                               {MESH_TAG_MATERIAL, "material"},
                               {MESH_TAG_PART, "part"},
                               {MESH_TAG_SMOOTHING, "smoothGroup"},
                               {0, nullptr}};

const BlockDesc* TagTypeDesc(uint32_t type)
{
    for (const BlockDesc* d = kTagTypes + 1; d->id; ++d)
        if (d->id == type)
            return d;
    return nullptr;
}

bool IsEdgeType(const VMap* map)
{
    return (map->type->flags & VMAP_EDGE) != 0;
}

// The binary form's tables, found once from a probe of each (the form
// tables are static records of the block library). The callers' frames
// catch a failed probe, which is tried again on the next call.
bool IsBinaryWriter(IZtBlockWrite* writer)
{
    static const void* const binary = CkptInner<const void*>(nullptr, [] {
        WriteStream* s = MemStrmWriteCreate();
        CkptArm1(
            1, [](void* stream) { StrmWriteDestroy(static_cast<WriteStream*>(stream)); }, s);
        IZtBlockWrite* w = BlkWriteCreate(s, BLK_MODE_BINARY);
        const void* table = w->table;
        BlkWriteDestroy(w);
        return table;
    });
    return writer->table == binary;
}

bool IsBinaryReader(IZtBlockRead* reader)
{
    static const void* const binary = CkptInner<const void*>(nullptr, [] {
        ReadStream* s = MemStrmReadCreate("", 0, 0);
        CkptArm1(
            1, [](void* stream) { StrmReadDestroy(static_cast<ReadStream*>(stream)); }, s);
        IZtBlockRead* r = BlkReadCreate(s, BLK_MODE_BINARY);
        const void* table = r->table;
        BlkReadDestroy(r);
        return table;
    });
    return reader->table == binary;
}

// A reference table for the length of one call.
struct Table
{
    RefTab* table = RefTabCreate();
    ~Table() { RefTabDestroy(table); }
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    uint32_t Id(void* pointer) const
    {
        const int32_t id = pointer ? RefTabGetID(table, pointer) : -1;
        return id < 0 ? kNone : static_cast<uint32_t>(id);
    }
};

// --- Writing ---------------------------------------------------------------------------

void WriteValue(IZtBlockWrite* w, const BlockDesc* desc, const char* text)
{
    BlkWriteBlock(w, desc, ZT_BLOCK_ATTRIBUTE);
    BlkWriteString(w, text);
    BlkWriteEnd(w);
}

void WritePolygons(Mesh* mesh, IZtBlockWrite* w, Table& polygons, const Table& vertices)
{
    const int typeCount = PolyTypeList(nullptr, nullptr);
    std::vector<uint32_t> codes(static_cast<size_t>(typeCount) + 1);
    PolyTypeList(codes.data(), nullptr);

    // Which types occur, and the scratch array for the largest polygon.
    std::vector<uint8_t> present(codes.size());
    int largest = 0;
    MeshEnumeratePols(
        mesh, 0, nullptr,
        [](MeshPolygon* p, void* a, void* b) {
            auto* seen = static_cast<std::vector<uint8_t>*>(a);
            if (p->type && p->type->index >= 0 && static_cast<size_t>(p->type->index) < seen->size())
                (*seen)[static_cast<size_t>(p->type->index)] = 1;
            int* most = static_cast<int*>(b);
            if (p->vertexCount > *most)
                *most = p->vertexCount;
            return 0;
        },
        &present, &largest, nullptr);
    std::vector<uint32_t> record(static_cast<size_t>(largest) + 1);

    int32_t nextId = 0;
    for (int t = 0; t < typeCount; ++t) {
        PolyType* type = PolyTypeCodeLookup(codes[static_cast<size_t>(t)]);
        if (!type || type->index < 0 || !present[static_cast<size_t>(type->index)])
            continue;
        const BlockDesc block = {BLOCK_POLYGONS, "polygons"};
        BlkWriteBlock(w, &block, 0);
        WriteValue(w, &kTypeBlock[1], type->name);
        const uint32_t only[2] = {type->code, 0};
        struct Walk
        {
            IZtBlockWrite* w;
            Table* polygons;
            const Table* vertices;
            std::vector<uint32_t>* record;
            int32_t* nextId;
        } walk = {w, &polygons, &vertices, &record, &nextId};
        MeshEnumeratePols(
            mesh, 0, only,
            [](MeshPolygon* p, void* data, void*) {
                auto* k = static_cast<Walk*>(data);
                uint32_t* r = k->record->data();
                r[0] = p->vertexCount;
                for (int i = 0; i < p->vertexCount; ++i)
                    r[i + 1] = k->vertices->Id(p->vertexList[i]);
                BlkWriteU4(k->w, r, p->vertexCount + 1);
                RefTabAssociate(k->polygons->table, p, ++*k->nextId);
                return 0;
            },
            &walk, nullptr, nullptr);
        BlkWriteEnd(w);
    }
}

// One group per shared tag record, in the order the records are met.
struct TagGroup
{
    PTagRecord* record;
    std::vector<uint32_t> polygons;
};

struct TagGroups
{
    std::vector<TagGroup> groups;
    ~TagGroups()
    {
        for (TagGroup& g : groups)
            g.record->scratch = nullptr;
    }
};

void WriteTags(Mesh* mesh, IZtBlockWrite* w, const Table& polygons)
{
    TagGroups all;
    MeshEnumeratePols(
        mesh, 0, nullptr,
        [](MeshPolygon* p, void* data, void* ids) {
            auto* groups = static_cast<std::vector<TagGroup>*>(data);
            const uint32_t id = static_cast<const Table*>(ids)->Id(p);
            for (int i = 0; i < p->tagCount; ++i) {
                PTagRecord* record = p->tags[i];
                if (!record->scratch) {
                    groups->push_back({record, {}});
                    record->scratch = reinterpret_cast<void*>(static_cast<uintptr_t>(groups->size()));
                }
                (*groups)[reinterpret_cast<uintptr_t>(record->scratch) - 1].polygons.push_back(id);
            }
            return 0;
        },
        &all.groups, const_cast<Table*>(&polygons), nullptr);

    for (const TagGroup& g : all.groups) {
        const BlockDesc* type = TagTypeDesc(g.record->type);
        if (!type) {
            DBprintf("MeshWrite: tag type %08x has no block name, tag \"%s\" not written\n", g.record->type,
                     g.record->text ? g.record->text : "");
            continue;
        }
        const BlockDesc block = {BLOCK_TAGS, "tags"};
        BlkWriteBlock(w, &block, 0);
        BlkWriteBlock(w, &kValueBlocks[1], ZT_BLOCK_ATTRIBUTE);
        BlkWriteIDCode(w, type);
        BlkWriteEnd(w);
        WriteValue(w, &kValueBlocks[2], g.record->text ? g.record->text : "");
        BlkWriteU4(w, g.polygons.data(), static_cast<int>(g.polygons.size()));
        BlkWriteEnd(w);
    }
}

void WriteMaps(Mesh* mesh, IZtBlockWrite* w, bool binary, const Table& vertices, const Table& polygons)
{
    MeshElementList* list = MeshListFor(mesh, MESH_KIND_MAP);
    for (uint32_t i = 0; i < list->items.count; ++i) {
        auto* map = static_cast<VMap*>(list->items.items[i]);
        if (!MeshElementVisible(mesh, &map->head) || (map->head.sysFlags & MESH_SYS_VIRTUAL))
            continue;
        const BlockDesc block = {BLOCK_VMAP, "vmap"};
        BlkWriteBlock(w, &block, 0);
        WriteValue(w, &kValueBlocks[1], map->type->name);
        const char* name = VMapPublicName(map);
        if (name || binary)
            WriteValue(w, &kValueBlocks[2], name ? name : "");
        const int dimension = map->type->dimension;
        const bool edge = IsEdgeType(map);
        if (map->values) {
            HashCursor cursor = {};
            for (void* e = HashIterate(map->values, &cursor, nullptr); e;
                 e = HashIterate(map->values, &cursor, e)) {
                auto* entry = static_cast<VMapEntry*>(e);
                uint32_t keys[2] = {vertices.Id(entry->keys.key1), 0};
                if (entry->keys.key2)
                    keys[1] = edge ? vertices.Id(entry->keys.key2) : polygons.Id(entry->keys.key2);
                if (keys[0] == kNone || keys[1] == kNone)
                    continue; // keyed by an element that is not written
                BlkWriteU4(w, keys, 2);
                if (dimension > 0)
                    BlkWriteFP(w, entry->values, dimension);
            }
        }
        BlkWriteEnd(w);
    }
}

// --- Reading ---------------------------------------------------------------------------

struct ReadState
{
    Mesh* mesh = nullptr;
    IZtBlockRead* reader = nullptr;
    bool binary = false;
    Table vertices;
    Table polygons;
    int32_t polygonCount = 0;
    std::vector<uint32_t> ids;
    std::vector<MeshVertex*> pointers;
    std::vector<float> values;
};

MeshVertex* VertexFor(ReadState& s, uint32_t id)
{
    const auto key = static_cast<int32_t>(id);
    if (auto* vertex = static_cast<MeshVertex*>(RefTabGetPointer(s.vertices.table, key)))
        return vertex;
    MeshVertex* vertex = MeshNewVertexBare(s.mesh);
    RefTabAssociate(s.vertices.table, vertex, key);
    return vertex;
}

MeshPolygon* PolygonFor(ReadState& s, uint32_t id)
{
    return static_cast<MeshPolygon*>(RefTabGetPointer(s.polygons.table, static_cast<int32_t>(id)));
}

// Reads the value blocks at the start of a block, calling fn (id) inside
// each. XML (and text) take them in any order and skip unknown ones; the
// binary form reads the fixed sequence the writer emits.
template <class Fn>
void ReadValues(ReadState& s, const BlockDesc* const* binarySequence, int binaryCount, const BlockDesc* list,
                Fn&& fn)
{
    if (s.binary) {
        for (int i = 0; i < binaryCount; ++i) {
            const uint32_t id = BlkFindBlock(s.reader, binarySequence[i], ZT_BLOCKFIND_NEXT);
            if (!id)
                CkptRecover(ZTe_IO_ERROR);
            fn(id);
            BlkReadEnd(s.reader);
        }
        return;
    }
    for (;;) {
        const uint32_t id = BlkFindBlock(s.reader, list, ZT_BLOCKFIND_TAGEND | ZT_BLOCKFIND_NEXT);
        if (id == 0 || id == ZT_BLOCK_TAGEND)
            return;
        fn(id);
        BlkReadEnd(s.reader);
    }
}

void ReadPolygons(ReadState& s)
{
    char name[kNameBuffer] = "";
    const BlockDesc* sequence[] = {kTypeBlock};
    ReadValues(s, sequence, 1, kTypeBlock, [&](uint32_t) { BlkReadString(s.reader, name, sizeof name, 0); });
    PolyType* type = name[0] ? PolyTypeLookup(name) : nullptr;
    if (!type)
        type = PolyTypeCodeLookup(POLY_FACE);
    uint32_t count = 0;
    while (BlkReadU4(s.reader, &count, -1) == 1) {
        if (count > MESH_MAX_POLYGON_VERTICES)
            CkptRecover(ZTe_IO_ERROR);
        if (s.ids.size() < count) {
            s.ids.resize(count);
            s.pointers.resize(count);
        }
        if (count > 0
            && BlkReadU4(s.reader, s.ids.data(), -static_cast<int>(count)) != static_cast<int>(count))
            CkptRecover(ZTe_IO_ERROR);
        for (uint32_t i = 0; i < count; ++i)
            s.pointers[i] = VertexFor(s, s.ids[i]);
        MeshPolygon* polygon = MeshNewPolygon(s.mesh, type, static_cast<int>(count), s.pointers.data(), 0);
        RefTabAssociate(s.polygons.table, polygon, ++s.polygonCount);
    }
}

void ReadTags(ReadState& s)
{
    uint32_t type = 0;
    char name[kNameBuffer] = "";
    const BlockDesc* sequence[] = {kTypeBlock, kNameBlock};
    ReadValues(s, sequence, 2, kValueBlocks, [&](uint32_t id) {
        if (id == VALUE_TYPE)
            type = BlkReadIDCode(s.reader, kTagTypes);
        else
            BlkReadString(s.reader, name, sizeof name, 0);
    });
    if (!type || !name[0])
        return;
    uint32_t id = 0;
    while (BlkReadU4(s.reader, &id, -1) == 1) {
        MeshPolygon* polygon = PolygonFor(s, id);
        if (!polygon) {
            DBfail(MESH_SOURCE, __LINE__, "Ouch!!!",
                   "Crapulent polygon from RefTabGetPointer() in Material read");
            continue;
        }
        PTagSet(polygon, type, name);
    }
}

void ReadMap(ReadState& s)
{
    char typeName[kNameBuffer] = "";
    char name[kNameBuffer] = "";
    const BlockDesc* sequence[] = {kTypeBlock, kNameBlock};
    ReadValues(s, sequence, 2, kValueBlocks, [&](uint32_t id) {
        BlkReadString(s.reader, id == VALUE_TYPE ? typeName : name, kNameBuffer, 0);
    });
    const uint32_t code = VMapTypeByName(typeName);
    if (!code)
        return;
    VMap* map = name[0] ? VMapFindPublic(s.mesh, code, name, 1) : VMapCreate(s.mesh, code);
    if (!map)
        return;
    if (code == VMAP_POSITION)
        s.mesh->positionMap = map;
    const int dimension = map->type->dimension;
    const bool edge = IsEdgeType(map);
    s.values.assign(static_cast<size_t>(dimension > 0 ? dimension : 1), 0.0f);
    uint32_t keys[2];
    while (BlkReadU4(s.reader, keys, -2) == 2) {
        if (dimension > 0 && BlkReadFP(s.reader, s.values.data(), -dimension) != dimension)
            CkptRecover(ZTe_IO_ERROR);
        MeshVertex* vertex = VertexFor(s, keys[0]);
        MeshElement* second = nullptr;
        if (keys[1] != 0 && keys[1] != kNone)
            second =
                edge ? &VertexFor(s, keys[1])->head : reinterpret_cast<MeshElement*>(PolygonFor(s, keys[1]));
        VMapStore(map, &vertex->head, second, s.values.data());
    }
}

} // namespace

extern "C" {

int MeshWrite(Mesh* mesh, IZtBlockWrite* writer)
{
    return CkptInner(0, [&] {
        const bool binary = IsBinaryWriter(writer);
        Table vertices;
        int32_t nextId = 0;
        MeshEnumerateVrts(
            mesh, 0,
            [](MeshVertex* v, void* table, void* next) {
                RefTabAssociate(static_cast<RefTab*>(table), v, ++*static_cast<int32_t*>(next));
                return 0;
            },
            vertices.table, &nextId, nullptr);
        Table polygons;
        WritePolygons(mesh, writer, polygons, vertices);
        WriteTags(mesh, writer, polygons);
        WriteMaps(mesh, writer, binary, vertices, polygons);
        return 1;
    });
}

int MeshRead(Mesh* mesh, IZtBlockRead* reader)
{
    return CkptInner(0, [&] {
        ReadState s;
        s.mesh = mesh;
        s.reader = reader;
        s.binary = IsBinaryReader(reader);
        for (;;) {
            const uint32_t id = BlkFindBlock(reader, kMeshBlocks, 0);
            if (!id)
                break;
            if (id == BLOCK_POLYGONS)
                ReadPolygons(s);
            else if (id == BLOCK_TAGS)
                ReadTags(s);
            else if (id == BLOCK_VMAP)
                ReadMap(s);
            BlkReadEnd(reader);
        }
        return 1;
    });
}

} // extern "C"
