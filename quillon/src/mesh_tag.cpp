// mesh_tag.cpp -- polygon tags: the shared tag records in one B-tree ordered
// by type and text, the polygons' sorted tag arrays, and smoothing groups.
#include <string.h>

#include <sollum/btree.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "mesh_internal.h"

namespace {

constexpr uint32_t kTreeOrder = 12;

// Tree elements are record pointers: by type code, then by the text's bytes
// as unsigned values.
int CompareTags(void*, const void* key, const void* element)
{
    const PTagRecord* a = *static_cast<PTagRecord* const*>(key);
    const PTagRecord* b = *static_cast<PTagRecord* const*>(element);
    if (a->type != b->type)
        return a->type < b->type ? -1 : 1;
    return strcmp(a->text, b->text);
}

// The shared record of (type, text), with one more reference.
PTagRecord* Acquire(uint32_t type, const char* text)
{
    return CkptInner<PTagRecord*>(nullptr, [&] {
        PTagRecord probe = {const_cast<char*>(text), type, 0, nullptr};
        PTagRecord* key = &probe;
        BTCursor cursor;
        if (void* found = BTSearch(g_mesh.tagTree, &key, &cursor)) {
            PTagRecord* record = *static_cast<PTagRecord**>(found);
            record->refs++;
            return record;
        }
        auto* record = static_cast<PTagRecord*>(StdAlloc(sizeof(PTagRecord)));
        CkptArm2PS(0, StdFreeArm, record, sizeof(PTagRecord));
        record->text = StringCopy(text);
        CkptArm1(0, StringFreeArm, record->text);
        record->type = type;
        record->refs = 1;
        BTInsert(g_mesh.tagTree, &record, &cursor);
        return record;
    });
}

void Release(PTagRecord* record)
{
    ZT_ASSERT(record->refs > 0, "tag record released more often than taken");
    if (record->refs-- > 1)
        return;
    PTagRecord* key = record;
    BTCursor cursor;
    if (BTSearch(g_mesh.tagTree, &key, &cursor))
        BTDelete(g_mesh.tagTree, &cursor);
    StringFree(record->text);
    FreeHeap(record, sizeof(PTagRecord));
}

void ReleaseArm(void* record)
{
    Release(static_cast<PTagRecord*>(record));
}

// The distinct characters in ascending order of their (unsigned) codes, at
// most MESH_SMGP_MAX of them.
void NormalizeGroups(const char* text, char* out)
{
    bool seen[256] = {};
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        seen[*p] = true;
    int n = 0;
    for (int c = 1; c < 256 && n < MESH_SMGP_MAX; ++c)
        if (seen[c])
            out[n++] = static_cast<char>(c);
    out[n] = 0;
}

size_t ArrayBytes(int count)
{
    return sizeof(PTagRecord*) * static_cast<size_t>(count);
}

int IndexOfType(const MeshPolygon* polygon, uint32_t type)
{
    for (int i = 0; i < polygon->tagCount; ++i)
        if (polygon->tags[i]->type == type)
            return i;
    return -1;
}

void RemoveTag(MeshPolygon* polygon, int at)
{
    PTagRecord** old = polygon->tags;
    const int count = polygon->tagCount;
    PTagRecord* removed = old[at];
    if (count == 1) {
        polygon->tags = nullptr;
    } else {
        auto** tags = static_cast<PTagRecord**>(StdAlloc(ArrayBytes(count - 1)));
        for (int i = 0, j = 0; i < count; ++i)
            if (i != at)
                tags[j++] = old[i];
        polygon->tags = tags;
    }
    polygon->tagCount = static_cast<uint16_t>(count - 1);
    FreeHeap(old, ArrayBytes(count));
    Release(removed);
}

} // namespace

void PTagModuleStart(void)
{
    g_mesh.tagTree = BTCreate(kTreeOrder, sizeof(PTagRecord*), CompareTags, nullptr);
}

void PTagModuleStop(void)
{
    if (g_mesh.tagTree)
        BTDestroy(g_mesh.tagTree);
    g_mesh.tagTree = nullptr;
}

extern "C" {

void PTagSet(MeshPolygon* polygon, uint32_t type, const char* text)
{
    CkptInnerVoid([&] {
        const int at = IndexOfType(polygon, type);
        if (!text) {
            if (at >= 0)
                RemoveTag(polygon, at);
            return;
        }
        char groups[MESH_SMGP_MAX + 1];
        if (type == MESH_TAG_SMOOTHING) {
            NormalizeGroups(text, groups);
            text = groups;
        }
        PTagRecord* record = Acquire(type, text);
        CkptArm1(0, ReleaseArm, record);
        if (at >= 0) {
            PTagRecord* old = polygon->tags[at];
            polygon->tags[at] = record;
            Release(old);
            return;
        }
        const int count = polygon->tagCount;
        polygon->tags =
            static_cast<PTagRecord**>(StdRealloc(polygon->tags, ArrayBytes(count), ArrayBytes(count + 1)));
        int i = count;
        for (; i > 0 && polygon->tags[i - 1]->type > type; --i)
            polygon->tags[i] = polygon->tags[i - 1];
        polygon->tags[i] = record;
        polygon->tagCount = static_cast<uint16_t>(count + 1);
    });
}

const char* PTagGet(const MeshPolygon* polygon, uint32_t type)
{
    const int at = IndexOfType(polygon, type);
    return at >= 0 ? polygon->tags[at]->text : nullptr;
}

int PTagCount(const MeshPolygon* polygon)
{
    return polygon->tagCount;
}

const char* PTagGetByIndex(const MeshPolygon* polygon, int index, uint32_t* typeOut)
{
    if (!polygon->tags || index < 0 || index >= polygon->tagCount)
        return nullptr;
    if (typeOut)
        *typeOut = polygon->tags[index]->type;
    return polygon->tags[index]->text;
}

void PTagDuplicate(MeshPolygon* polygon, const MeshPolygon* fromPolygon)
{
    if (polygon == fromPolygon)
        return;
    CkptInnerVoid([&] {
        PTagRecord** tags = nullptr;
        const int count = fromPolygon->tagCount;
        if (count)
            tags = static_cast<PTagRecord**>(StdAlloc(ArrayBytes(count)));
        PTagDelete(polygon);
        for (int i = 0; i < count; ++i) {
            tags[i] = fromPolygon->tags[i];
            tags[i]->refs++;
        }
        polygon->tags = tags;
        polygon->tagCount = static_cast<uint16_t>(count);
    });
}

void PTagDelete(MeshPolygon* polygon)
{
    PTagRecord** tags = polygon->tags;
    const int count = polygon->tagCount;
    polygon->tags = nullptr;
    polygon->tagCount = 0;
    for (int i = 0; i < count; ++i)
        Release(tags[i]);
    if (tags)
        FreeHeap(tags, ArrayBytes(count));
}

int SMGPTagsAreDifferent(const MeshPolygon* polygon, const char* groups)
{
    const char* mine = nullptr;
    for (int i = 0; i < polygon->tagCount && polygon->tags[i]->type <= MESH_TAG_SMOOTHING; ++i)
        if (polygon->tags[i]->type == MESH_TAG_SMOOTHING)
            mine = polygon->tags[i]->text;
    if (!groups || !mine)
        return (!groups != !mine) ? 1 : 0;
    if (!*groups)
        return 1;
    // Both are sorted by unsigned code: walk them together.
    const auto* a = reinterpret_cast<const unsigned char*>(mine);
    const auto* b = reinterpret_cast<const unsigned char*>(groups);
    while (*a && *b) {
        if (*a == *b)
            return 0;
        if (*a < *b)
            ++a;
        else
            ++b;
    }
    return 1;
}

} // extern "C"
